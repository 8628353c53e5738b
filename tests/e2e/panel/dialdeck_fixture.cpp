/*
 * Sets up and drives the staged Dialdeck panel for end-to-end tests. SetUp skips the test when the
 * panel is not built; otherwise it fills a private program folder and starts a desktop. StartPanel
 * launches that copy with the fixture's environment, writing its output to dialdeck.out under
 * root_. WaitReady, MainWindow and ActiveWindow then ask the desktop through xdotool whether the
 * panel is up and which window holds the focus.
 */
#include "dialdeck_fixture.h"

#include <sstream>

namespace fs = std::filesystem;

namespace zentrik::testing {

void DialdeckE2E::SetUp()
{
    const fs::path staged = StagedApp();
    if (!fs::exists(staged / "Dialdeck"))
        GTEST_SKIP() << "the panel is not built yet: " << (staged / "Dialdeck").string();
    if (!MakeFolders("zentrik-e2e-panel-"))
        return;
    CopyStaged("Dialdeck");
    if (fs::exists(staged / "Vantor"))
        CopyStaged("Vantor");
    // Clk is linked, not copied, so a test that must change it first replaces the link with a copy
    // of its own.
    fs::create_directory_symlink(staged / "Clk", app_ / "Clk");
    WriteLoggingStandIns({"Notelet", "Chimer", "Pauser"});
    StartDesktop(false);
}

std::vector<std::string> DialdeckE2E::Env() const
{
    std::vector<std::string> env = ProgramFolderE2E::Env();
    env.push_back("ZENTRIK_ALSA_DEVICE=null");
    return env;
}

Child DialdeckE2E::StartPanel()
{
    return Child::Start({(app_ / "Dialdeck").string()}, Env(), root_.string(),
                        (root_ / "dialdeck.out").string());
}

bool DialdeckE2E::WaitReady(Child& panel)
{
    return WaitFor(
        [&] {
            if (!panel.Running() || MainWindow(panel.Pid()) == 0)
                return false;
            return Msg({"pid", "TApplication", "Zentrik CONTROL"}).exitCode == 0;
        },
        15s);
}

unsigned long DialdeckE2E::MainWindow(pid_t pid) const
{
    RunResult r = XRun(*desktop_, {"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                   std::to_string(pid), "--name", "."});
    std::istringstream in(r.out);
    unsigned long id;
    while (in >> id) {
        const QRect g = Geometry(id);
        if (g.width() == 628 || g.height() == 419)
            return id;
    }
    return 0;
}

unsigned long DialdeckE2E::ActiveWindow() const
{
    RunResult r = XRun(*desktop_, {"xdotool", "getactivewindow"});
    try {
        // stoul throws on empty or non-numeric output, so a failed query or no active window both
        // give 0.
        return std::stoul(r.out);
    } catch (...) {
        return 0;
    }
}

} // namespace zentrik::testing
