#include "panel/skin_chooser.h"

#include "panel/colours.h"
#include "panel/main_form.h"
#include "panel/widgets/file_edit.h"
#include "settings/edit_limits.h"

#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

namespace zentrik::panel {

SkinChooser::SkinChooser(TWinT1& form) : form_(form)
{
    TWinT1Controls& ui = form_.ui();
    connect(ui.BBStartMuv, &QPushButton::clicked, this, [this] { BBStartMuvClick(); });
    ui.LabelStrtMuv->setAttribute(Qt::WA_Hover);
    ui.LabelStrtMuv->installEventFilter(this);
}

bool SkinChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_.ui().LabelStrtMuv) {
        if (event->type() == QEvent::Enter)
            SetFontColour(form_.ui().LabelStrtMuv, SystemColour::WindowText);
        else if (event->type() == QEvent::Leave)
            SetFontColour(form_.ui().LabelStrtMuv, SystemColour::DkShadow3D);
    }
    return QObject::eventFilter(watched, event);
}

void SkinChooser::BBStartMuvClick()
{
    TWinT1Controls& ui = form_.ui();
    ui.Pn1->setEnabled(false);

    // The toolkit's own dialog on every desktop: a typed name of a file that does not exist is
    // taken as it is, which a desktop's dialog may refuse.
    QFileDialog dialog(&form_);
    dialog.setObjectName(QStringLiteral("OpenDialogSWF"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    dialog.setDirectory(QString::fromStdString(form_.ClkPath("").string()));
    dialog.setNameFilter(QString::fromLatin1(kSkinFilter));
    dialog.selectFile(QString());

    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString chosen = dialog.selectedFiles().constFirst();
        form_.state().lastChosenFile = chosen.toStdString();
        ui.EStrtMuv->setText(chosen);
        ui.EStrtMuv->SetCaret(settings::edit_limits::kCaretAtEnd);
        ui.BBRun->click();
    }
    // Whatever the answer: the header takes clicks again shortly after the dialog is gone.
    form_.StartTimerFl();
}

} // namespace zentrik::panel
