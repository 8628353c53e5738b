#include "panel/pages/skin_chooser.h"

#include "panel/desktop/colours.h"
#include "panel/widgets/file_edit.h"
#include "settings/edit_limits.h"

#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

namespace zentrik::panel {

SkinChooser::SkinChooser(PanelContext& context) : ctx_(context)
{
    TWinT1Controls& ui = ctx_.Ui;
    connect(ui.BBStartMuv, &QPushButton::clicked, this, [this] { BBStartMuvClick(); });
    ui.LabelStrtMuv->setAttribute(Qt::WA_Hover);
    ui.LabelStrtMuv->installEventFilter(this);
}

bool SkinChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ctx_.Ui.LabelStrtMuv) {
        if (event->type() == QEvent::Enter)
            SetFontColour(ctx_.Ui.LabelStrtMuv, SystemColour::WindowText);
        else if (event->type() == QEvent::Leave)
            SetFontColour(ctx_.Ui.LabelStrtMuv, SystemColour::DkShadow3D);
    }
    return QObject::eventFilter(watched, event);
}

void SkinChooser::BBStartMuvClick()
{
    TWinT1Controls& ui = ctx_.Ui;
    ui.Pn1->setEnabled(false);

    // The toolkit's own dialog on every desktop: a typed name of a file that does not exist is
    // taken as it is, which a desktop's dialog may refuse.
    QFileDialog dialog(&ctx_.Window);
    dialog.setObjectName(QStringLiteral("OpenDialogSWF"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    dialog.setDirectory(QString::fromStdString(ctx_.State.ClkPath("").string()));
    dialog.setNameFilter(QString::fromLatin1(kSkinFilter));
    dialog.selectFile(QString());

    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString chosen = dialog.selectedFiles().constFirst();
        ctx_.State.LastChosenFile = chosen.toStdString();
        ui.EStrtMuv->setText(chosen);
        ui.EStrtMuv->SetCaret(settings::edit_limits::kCaretAtEnd);
        ui.BBRun->click();
    }
    // Whatever the answer: the header takes clicks again shortly after the dialog is gone.
    ctx_.StartTimerFl();
}

} // namespace zentrik::panel
