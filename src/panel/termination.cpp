#include "panel/termination.h"

#include "panel/gui_wait.h"
#include "panel/main_form.h"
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

Termination::Termination(TWinT1& form) : form_(form)
{
    TWinT1Controls& ui = form_.ui();
    connect(ui.BBUnLoad, &QPushButton::clicked, this, [this] { BBUnLoadClick(); });
    connect(ui.BBRun, &QPushButton::clicked, this, [this] { BBRunClick(); });
    connect(ui.BBUnInst, &QPushButton::clicked, this, [this] { BBUnInstClick(); });
}

void Termination::KillClock()
{
    form_.services().remote->KillByWindow(form::kClassName, form::kCaption);
}

void Termination::BBUnLoadClick()
{
    TWinT1Controls& ui = form_.ui();
    platform::Sleeper& sleeper = *form_.services().sleeper;
    // A clock that stops is out of its position and size mode.
    ui.Button1->setEnabled(true);
    ui.BBUnLoad->setEnabled(false);
    ui.FRW11->setEnabled(false);
    form_.ControlLock();

    // Waits until the clock has handled it (and stored its face position).
    form_.services().remote->Close();
    ProcessPendingEvents();
    sleeper.sleep(500);
    sleeper.sleep(0);
    KillClock();
    sleeper.sleep(34);
    sleeper.sleep(0);
    KillClock();
    sleeper.sleep(30);
    sleeper.sleep(0);
    // A clock that was ended leaves its atom behind; a new one could not start over it.
    DeleteAtomIfPresent(kClockAtom);

    ui.FRW11->setEnabled(true);
    form_.ControlUnlock();
    ui.BBUnLoad->setEnabled(true);
    form_.beeps().ShortChime();
}

void Termination::BBRunClick()
{
    TWinT1Controls& ui = form_.ui();
    platform::Sleeper& sleeper = *form_.services().sleeper;
    ui.Button1->setEnabled(true);
    ui.BBRun->setEnabled(false);
    ui.FRW11->setEnabled(false);
    form_.ControlLock();

    // The new clock reads what the panel shows. A store that failed has been reported; the
    // clock is then left as it is rather than restarted on settings the panel does not show.
    if (!form_.FullStore()) {
        ui.FRW11->setEnabled(true);
        form_.ControlUnlock();
        ui.BBRun->setEnabled(true);
        return;
    }
    sleeper.sleep(90);
    form_.services().remote->Close();
    ProcessPendingEvents();
    sleeper.sleep(500);
    sleeper.sleep(0);
    KillClock();
    sleeper.sleep(20);
    sleeper.sleep(0);
    DeleteAtomIfPresent(kClockAtom);
    sleeper.sleep(30);
    sleeper.sleep(0);
    form_.services().launcher->shellExecute(
        "", (form_.state().programFolder / settings::program_files::kClock).string(), "", {},
        platform::SW_RESTORE);

    ui.FRW11->setEnabled(true);
    form_.ControlUnlock();
    ui.BBRun->setEnabled(true);
    // The keyboard goes back to the panel's window and the control that had it there.
    form_.raise();
    form_.activateWindow();
    form_.beeps().ShortChime();
}

void Termination::BBUnInstClick()
{
    platform::Sleeper& sleeper = *form_.services().sleeper;
    const std::string caption = form_.applicationTitle().toStdString();
    form_.beeps().UninstallChime();
    if (!form_.services().dialogs->Confirm(kUninstallQuestion, caption))
        return;
    DeleteAtomIfPresent(settings::session_names::kPanelOkAtom);
    sleeper.sleep(120);
    sleeper.sleep(0);
    KillClock();
    sleeper.sleep(20);
    sleeper.sleep(0);
    KillClock();
    sleeper.sleep(0);
    sleeper.sleep(120);
    sleeper.sleep(0);

    const std::filesystem::path& folder = form_.state().programFolder;
    const std::filesystem::path unins000 = folder / settings::program_files::kUninstaller;
    platform::Launcher& launcher = *form_.services().launcher;
    if (!FileExists(unins000)) {
        form_.services().dialogs->Message(kNoUninstaller, caption, BoxIcon::None);
        launcher.shellExecute("", (folder / settings::program_files::kUninstallerTwin).string(), "",
                              {}, platform::SW_RESTORE);
    }
    // Also when it was missing: the result is not looked at.
    launcher.shellExecute("", unins000.string(), "", {}, platform::SW_RESTORE);
    if (FileExists(unins000))
        form_.close();
}

} // namespace zentrik::panel
