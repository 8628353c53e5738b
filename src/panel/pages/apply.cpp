#include "panel/pages/apply.h"

#include "movie/qt/movie_widget.h"
#include "panel/core/panel_log.h"
#include "panel/desktop/colours.h"
#include "panel/pages/clock_handling.h"
#include "panel/pages/message_editor.h"
#include "platform/log.h"
#include "settings/autorun_entry.h"
#include "settings/program_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace zentrik::panel {

namespace form = settings::command_form;

ApplyCommands::ApplyCommands(PanelContext& context, MessageEditor& messageEditor,
                             ClockHandling& clockHandling)
    : QObject(nullptr), ctx_(context), messageEditor_(messageEditor), clockHandling_(clockHandling)
{
    connect(ctx_.Ui.BBok, &QPushButton::clicked, this, [this] { BBokClick(); });
    connect(ctx_.Ui.BBprimenit, &QPushButton::clicked, this, [this] { BBprimenitClick(); });
}

void ApplyCommands::SendHeaderVariables()
{
    const TWinT1Controls& ui = ctx_.Ui;
    movie::Player& header = ui.SFlash1->player();
    header.SetVariable("Okk", "true");
    header.SetVariable("HSend1", ui.EH1->text().toStdString());
    header.SetVariable("HSend2", ui.EH2->text().toStdString());
    header.SetVariable("HSend3", ui.EH3->text().toStdString());
}

void ApplyCommands::ReloadClock(const char* notStarted)
{
    ClockRemote& remote = *ctx_.Services.Remote;
    if (!remote.HasControl(form::kReload))
        ctx_.Services.Dialogs->Message(notStarted, ctx_.ApplicationTitle(), BoxIcon::Information);
    remote.SentPress(form::kReload);
}

bool ApplyCommands::Autorun()
{
    const std::optional<std::filesystem::path> entry = settings::AutorunEntryPath();
    if (!entry) {
        qCWarning(log::panel, "no configuration folder: the autorun entry is left as it is");
        return true;
    }
    const std::filesystem::path clock = ctx_.State.ProgramFolder / settings::program_files::kClock;
    const bool write = ctx_.Ui.CheckWin->isChecked();
    if (write ? settings::WriteAutorunEntry(*entry, clock) : settings::RemoveAutorunEntry(*entry))
        return true;
    std::string text = "Unable to write to " + entry->string();
    if (write && !settings::AutorunEntryText(clock))
        text += "\rThe name of the program folder cannot be written in it: "
                + ctx_.State.ProgramFolder.string();
    ctx_.Services.Dialogs->Message(text, ctx_.ApplicationTitle(), BoxIcon::Error);
    return false;
}

// After a store that failed: everything usable again, the message editor too (a commit greyed it
// and took its text back into the field), so the user can correct and try again.
void ApplyCommands::Unlock()
{
    TWinT1Controls& ui = ctx_.Ui;
    ctx_.ControlUnlock();
    ui.FRW11->setEnabled(true);
    ui.RichEdit1->setEnabled(true);
    SetColour(ui.RichEdit1, SystemColour::Cream);
}

void ApplyCommands::BBokClick()
{
    TWinT1Controls& ui = ctx_.Ui;
    platform::Sleeper& sleeper = *ctx_.Services.Sleeper;
    ctx_.ControlLock();
    ui.FRW11->setEnabled(false);
    // The header gets the texts the edits hold before the editor gives its text back.
    SendHeaderVariables();
    if (ui.RichEdit1->isVisible()) {
        messageEditor_.Commit();
        sleeper.Sleep(0);
        sleeper.Sleep(100);
    }
    if (!ctx_.FullStore()) {
        Unlock();
        return;
    }
    sleeper.Sleep(90);
    ReloadClock(kOkClockNotStarted);
    // The settings are stored and the clock has them; the panel stays open for the user to see
    // to the entry that failed, and no chime says all went well.
    if (!Autorun()) {
        Unlock();
        return;
    }
    ctx_.Beeps.ShortChime();
    // The window closes 100 ms later; until then nothing of it can be used.
    ui.TimerExit->start();
}

void ApplyCommands::BBprimenitClick()
{
    TWinT1Controls& ui = ctx_.Ui;
    platform::Sleeper& sleeper = *ctx_.Services.Sleeper;
    QApplication::processEvents();
    ctx_.ControlLock();
    ui.FRW11->setEnabled(false);
    SendHeaderVariables();
    if (ui.RichEdit1->isVisible()) {
        messageEditor_.Commit();
        sleeper.Sleep(120);
        ui.FRW11->setEnabled(true);
        ui.RichEdit1->setEnabled(true);
        SetColour(ui.RichEdit1, SystemColour::Cream);
    }
    if (!ctx_.FullStore()) {
        Unlock();
        return;
    }
    const bool autorun = Autorun();
    sleeper.Sleep(120);
    ReloadClock(kApplyClockNotStarted);
    ctx_.ControlUnlock();
    // End Pos/Size: the clock leaves its position and size mode; the button's handler itself,
    // since the frame that holds the button is still disabled here. Its chime says all went
    // well, so not after an autorun entry that failed.
    if (autorun)
        clockHandling_.Button2Click();
    else
        clockHandling_.EndPosSize();
    ui.FRW11->setEnabled(true);
}

} // namespace zentrik::panel
