/*
 * Builds the uninstaller's question: a question icon, the caller's text shown as plain selectable
 * text, a box for deleting the settings and, only when there are added files, a second box for
 * those, above Remove (accept) and Cancel (reject). The caller runs exec() and then reads the two
 * answers from the boxes.
 */
#include "companions/uninstall/uninstall_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zentrik::companions {

UninstallDialog::UninstallDialog(const QString& text, const QString& removeCaption,
                                 const QString& settingsFolder, int addedFiles, QWidget* parent)
    : QDialog(parent)
{
    // Object names on the dialog, its boxes and its buttons let each of them be found by name from
    // outside the widget code.
    setObjectName(QString::fromLatin1(kClassName));
    setWindowTitle(tr("Uninstall Zentrik"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(48, 48));
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(420);

    // Settings stay unless asked: a later installation finds them again.
    settings_ = new QCheckBox(tr("Also delete my settings (%1)").arg(settingsFolder), this);
    settings_->setObjectName(QStringLiteral("DeleteSettings"));
    // With no added files there is no second box and added_ stays null, which deleteAddedFiles
    // relies on.
    if (addedFiles > 0) {
        added_ = new QCheckBox(
            tr("Also delete %n file(s) that were added to the program folder", nullptr, addedFiles),
            this);
        added_->setObjectName(QStringLiteral("DeleteAdded"));
    }

    auto* remove = new QPushButton(removeCaption, this);
    remove->setObjectName(QStringLiteral("Remove"));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // Cancel is the default button and takes the focus, so pressing Enter straight away removes
    // nothing.
    cancel->setDefault(true);
    connect(remove, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addWidget(label, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(remove);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(settings_);
    if (added_ != nullptr)
        layout->addWidget(added_);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    cancel->setFocus();
}

bool UninstallDialog::deleteSettings() const
{
    return settings_->isChecked();
}

bool UninstallDialog::deleteAddedFiles() const
{
    // False when the box was never made, so a dialog built for zero added files never asks to
    // delete them.
    return added_ != nullptr && added_->isChecked();
}

} // namespace zentrik::companions
