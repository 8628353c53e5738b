#include "panel/apply.h"

#include "movie/qt/movie_widget.h"
#include "panel/autorun.h"
#include "panel/clock_handling.h"
#include "panel/colours.h"
#include "panel/main_form.h"
#include "panel/message_editor.h"
#include "platform/log.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace zentrik::panel {

namespace form = settings::command_form;

ApplyCommands::ApplyCommands(TWinT1& form) : QObject(nullptr), form_(form)
{
    connect(form_.ui().BBok, &QPushButton::clicked, this, [this] { BBokClick(); });
    connect(form_.ui().BBprimenit, &QPushButton::clicked, this, [this] { BBprimenitClick(); });
}

void ApplyCommands::SendHeaderVariables()
{
    const TWinT1Controls& ui = form_.ui();
    movie::Player& header = ui.SFlash1->player();
    header.SetVariable("Okk", "true");
    header.SetVariable("HSend1", ui.EH1->text().toStdString());
    header.SetVariable("HSend2", ui.EH2->text().toStdString());
    header.SetVariable("HSend3", ui.EH3->text().toStdString());
}

void ApplyCommands::ReloadClock(const char* notStarted)
{
    ClockRemote& remote = *form_.services().remote;
    // A missing reload control means the clock is not running, so the user is told. SentPress
    // below then finds no control and sends nothing.
    if (!remote.HasControl(form::kReload))
        form_.services().dialogs->Message(notStarted, form_.applicationTitle().toStdString(),
                                          BoxIcon::Information);
    remote.SentPress(form::kReload);
}

void ApplyCommands::Autorun()
{
    // Without a startup folder there is nowhere to keep the entry, so it is neither written nor
    // removed.
    const std::optional<std::filesystem::path> entry = AutorunEntryPath();
    if (!entry) {
        qCWarning(log::panel, "no configuration folder: the autorun entry is left as it is");
        return;
    }
    // A ticked CheckWin makes the entry start the program folder's Vantor; a cleared one removes
    // any entry already there.
    if (form_.ui().CheckWin->isChecked())
        WriteAutorunEntry(*entry, form_.state().programFolder / "Vantor");
    else
        RemoveAutorunEntry(*entry);
}

void ApplyCommands::Unlock()
{
    form_.ControlUnlock();
    form_.ui().FRW11->setEnabled(true);
}

void ApplyCommands::BBokClick()
{
    TWinT1Controls& ui = form_.ui();
    platform::Sleeper& sleeper = *form_.services().sleeper;
    form_.ControlLock();
    ui.FRW11->setEnabled(false);
    // The header gets the texts the edits hold before the editor gives its text back.
    SendHeaderVariables();
    if (ui.RichEdit1->isVisible()) {
        form_.messageEditor().Commit();
        sleeper.sleep(0);
        sleeper.sleep(100);
    }
    // After a failed store the clock is not reloaded and the window stays open, with its controls
    // usable again.
    if (!form_.FullStore()) {
        Unlock();
        return;
    }
    sleeper.sleep(90);
    ReloadClock(kOkClockNotStarted);
    Autorun();
    form_.beeps().ShortChime();
    // The window closes 100 ms later; until then nothing of it can be used.
    ui.TimerExit->start();
}

void ApplyCommands::BBprimenitClick()
{
    TWinT1Controls& ui = form_.ui();
    platform::Sleeper& sleeper = *form_.services().sleeper;
    QApplication::processEvents();
    form_.ControlLock();
    ui.FRW11->setEnabled(false);
    SendHeaderVariables();
    if (ui.RichEdit1->isVisible()) {
        form_.messageEditor().Commit();
        sleeper.sleep(120);
        // Apply keeps the window open, so the frame and the editor are enabled again at once and
        // the editor gets its cream colour back.
        ui.FRW11->setEnabled(true);
        ui.RichEdit1->setEnabled(true);
        SetColour(ui.RichEdit1, SystemColour::Cream);
    }
    if (!form_.FullStore()) {
        Unlock();
        return;
    }
    // The autorun entry is written before the reload here, the reverse of OK's order.
    Autorun();
    sleeper.sleep(120);
    ReloadClock(kApplyClockNotStarted);
    form_.ControlUnlock();
    // End Pos/Size: the clock leaves its position and size mode; the button's handler itself,
    // since the frame that holds the button is still disabled here.
    form_.clockHandling().Button2Click();
    ui.FRW11->setEnabled(true);
}

} // namespace zentrik::panel
