#include "panel/pages/termination.h"

#include "panel/desktop/gui_wait.h"
#include "settings/program_files.h"
#include "settings/session_names.h"

#include <QPushButton>

#include <filesystem>

namespace zentrik::panel {

namespace form = settings::command_form;

namespace {

bool FileExists(const std::filesystem::path& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

} // namespace

Termination::Termination(PanelContext& context) : ctx_(context)
{
    TWinT1Controls& ui = ctx_.Ui;
    connect(ui.BBUnLoad, &QPushButton::clicked, this, [this] { BBUnLoadClick(); });
    connect(ui.BBRun, &QPushButton::clicked, this, [this] { BBRunClick(); });
    connect(ui.BBUnInst, &QPushButton::clicked, this, [this] { BBUnInstClick(); });
}

void Termination::KillClock()
{
    ctx_.Services.Remote->KillByWindow(form::kClassName, form::kCaption);
}

void Termination::BBUnLoadClick()
{
    TWinT1Controls& ui = ctx_.Ui;
    platform::Sleeper& sleeper = *ctx_.Services.Sleeper;
    // A clock that stops is out of its position and size mode.
    ui.Button1->setEnabled(true);
    ui.BBUnLoad->setEnabled(false);
    ui.FRW11->setEnabled(false);
    ctx_.ControlLock();

    // Waits until the clock has handled it (and stored its face position).
    ctx_.Services.Remote->Close();
    ProcessPendingEvents();
    sleeper.Sleep(500);
    sleeper.Sleep(0);
    KillClock();
    sleeper.Sleep(34);
    sleeper.Sleep(0);
    KillClock();
    sleeper.Sleep(30);
    sleeper.Sleep(0);
    // A clock that was ended leaves its atom behind; a new one could not start over it.
    DeleteAtomIfPresent(kClockAtom);

    ui.FRW11->setEnabled(true);
    ctx_.ControlUnlock();
    ui.BBUnLoad->setEnabled(true);
    ctx_.Beeps.ShortChime();
}

void Termination::BBRunClick()
{
    TWinT1Controls& ui = ctx_.Ui;
    platform::Sleeper& sleeper = *ctx_.Services.Sleeper;
    ui.Button1->setEnabled(true);
    ui.BBRun->setEnabled(false);
    ui.FRW11->setEnabled(false);
    ctx_.ControlLock();

    // The new clock reads what the panel shows. A store that failed has been reported; the
    // clock is then left as it is rather than restarted on settings the panel does not show.
    if (!ctx_.FullStore()) {
        ui.FRW11->setEnabled(true);
        ctx_.ControlUnlock();
        ui.BBRun->setEnabled(true);
        return;
    }
    sleeper.Sleep(90);
    ctx_.Services.Remote->Close();
    ProcessPendingEvents();
    sleeper.Sleep(500);
    sleeper.Sleep(0);
    KillClock();
    sleeper.Sleep(20);
    sleeper.Sleep(0);
    DeleteAtomIfPresent(kClockAtom);
    sleeper.Sleep(30);
    sleeper.Sleep(0);
    ctx_.Services.Launcher->ShellExecute(
        "", (ctx_.State.ProgramFolder / settings::program_files::kClock).string(), "", {},
        platform::SW_RESTORE);

    ui.FRW11->setEnabled(true);
    ctx_.ControlUnlock();
    ui.BBRun->setEnabled(true);
    // The keyboard goes back to the panel's window and the control that had it there.
    ctx_.Window.raise();
    ctx_.Window.activateWindow();
    ctx_.Beeps.ShortChime();
}

void Termination::BBUnInstClick()
{
    platform::Sleeper& sleeper = *ctx_.Services.Sleeper;
    const std::string caption = ctx_.ApplicationTitle();
    ctx_.Beeps.UninstallChime();
    if (!ctx_.Services.Dialogs->Confirm(kUninstallQuestion, caption))
        return;
    DeleteAtomIfPresent(settings::session_names::kPanelOkAtom);
    sleeper.Sleep(120);
    sleeper.Sleep(0);
    KillClock();
    sleeper.Sleep(20);
    sleeper.Sleep(0);
    KillClock();
    sleeper.Sleep(0);
    sleeper.Sleep(120);
    sleeper.Sleep(0);

    const std::filesystem::path& folder = ctx_.State.ProgramFolder;
    const std::filesystem::path unins000 = folder / settings::program_files::kUninstaller;
    platform::Launcher& launcher = *ctx_.Services.Launcher;
    if (!FileExists(unins000)) {
        ctx_.Services.Dialogs->Message(kNoUninstaller, caption, BoxIcon::None);
        launcher.ShellExecute("", (folder / settings::program_files::kUninstallerTwin).string(), "",
                              {}, platform::SW_RESTORE);
    }
    // Also when it was missing: the result is not looked at.
    launcher.ShellExecute("", unins000.string(), "", {}, platform::SW_RESTORE);
    if (FileExists(unins000))
        ctx_.Window.close();
}

} // namespace zentrik::panel
