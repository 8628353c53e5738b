#include "vantor_fixture.h"

#include <sstream>

namespace fs = std::filesystem;

namespace zentrik::testing {

void VantorE2E::SetUp()
{
    const fs::path staged = StagedApp();
    if (!fs::exists(staged / "Vantor"))
        GTEST_SKIP() << "the clock is not built yet: " << (staged / "Vantor").string()
                     << " is missing";
    // Stops here when the folders could not be made, since every later step copies or links into
    // app_.
    if (!MakeFolders("zentrik-e2e-"))
        return;
    CopyStaged("Vantor");
    fs::create_directory_symlink(staged / "Clk", app_ / "Clk");
    if (fs::exists(staged / "zentrik-msg"))
        fs::create_symlink(staged / "zentrik-msg", app_ / "zentrik-msg");
    WriteLoggingStandIns({"Dialdeck", "Notelet", "Chimer", "Pauser"});
    StartDesktop(WithCompositor());
}

Child VantorE2E::StartVantor(bool waitReady, const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env = Env();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    Child clock = Child::Start({(app_ / "Vantor").string()}, env, root_.string(),
                               (root_ / "vantor.out").string());
    if (waitReady) {
        EXPECT_TRUE(WaitReady(clock)) << "the clock did not come up";
    }
    return clock;
}

bool VantorE2E::WaitReady(Child& clock)
{
    return WaitFor(
        [&] {
            if (!clock.Running())
                return false;
            // Ready needs all three in order: the process alive, the command form answering a pid
            // query, and a face wider than 1 pixel, all within 15 s.
            if (Msg({"pid", kFormClass, kCaption}).exitCode != 0)
                return false;
            unsigned long face = FaceWindow(clock.Pid());
            return face != 0 && Geometry(face).width() > 1;
        },
        15s);
}

RunResult VantorE2E::Press(const std::string& button) const
{
    return Msg({"press", kFormClass, kCaption, "TButton", button});
}

std::vector<unsigned long> VantorE2E::WindowsNamed(pid_t pid, const std::string& regex) const
{
    RunResult r = XRun(
        *desktop_, {"xdotool", "search", "--all", "--pid", std::to_string(pid), "--name", regex});
    std::vector<unsigned long> ids;
    std::istringstream in(r.out);
    unsigned long id;
    // Reads whitespace-separated ids to the end; no match gives an empty list.
    while (in >> id)
        ids.push_back(id);
    return ids;
}

bool VantorE2E::IsDialog(unsigned long window) const
{
    RunResult r = XRun(*desktop_, {"xprop", "-id", std::to_string(window), "_NET_WM_WINDOW_TYPE"});
    return r.out.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
}

unsigned long VantorE2E::FramedFace(pid_t pid) const
{
    unsigned long face = 0;
    const bool framed = WaitFor(
        [&] {
            face = FaceWindow(pid);
            const auto extents = CardinalProperty(*desktop_, face, "_NET_FRAME_EXTENTS");
            // In _NET_FRAME_EXTENTS (left, right, top, bottom) a top above 0 means the manager
            // drew a frame.
            return extents.size() == 4 && extents[2] > 0;
        },
        5s);
    return framed ? face : 0;
}

unsigned long VantorE2E::FaceWindow(pid_t pid) const
{
    for (unsigned long id : WindowsNamed(pid, "^Vantor$")) {
        RunResult info = XRun(*desktop_, {"xwininfo", "-id", std::to_string(id)});
        // The first viewable non-dialog wins; hidden windows and dialogs with the same title are
        // skipped.
        if (info.out.find("IsViewable") != std::string::npos && !IsDialog(id))
            return id;
    }
    return 0;
}

} // namespace zentrik::testing
