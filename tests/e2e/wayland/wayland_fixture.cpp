#include "wayland_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace zentrik::testing {

std::string CompositorParamName(const ::testing::TestParamInfo<Compositor>& info)
{
    return CompositorName(info.param);
}

void WaylandE2E::SetUp()
{
    const fs::path staged = StagedApp();
    // A program missing from the staged folder skips the test instead of failing it.
    for (const char* program : {"Vantor", "Dialdeck", "Notelet", "zentrik-msg"})
        if (!fs::exists(staged / program))
            GTEST_SKIP() << (staged / program).string() << " is not built yet";
    // The session is made before any folder, so a compositor that cannot start skips the test
    // before anything is written.
    try {
        session_ = std::make_unique<WaylandSession>(GetParam());
    } catch (const SessionUnavailable& e) {
        GTEST_SKIP() << CompositorName(GetParam()) << " cannot run here: " << e.what();
    }
    if (!MakeFolders("zentrik-wl-e2e-"))
        return;
    // Vantor is copied, while Clk and zentrik-msg are only linked to their staged copies.
    CopyStaged("Vantor");
    fs::create_directory_symlink(staged / "Clk", app_ / "Clk");
    fs::create_symlink(staged / "zentrik-msg", app_ / "zentrik-msg");
    WriteLoggingStandIns({"Dialdeck", "Notelet", "Chimer", "Pauser"});
}

void WaylandE2E::TearDown()
{
    if (session_ && HasFailure())
        std::fprintf(stderr, "%s said:\n%s\n", CompositorName(GetParam()),
                     session_->CompositorLog().c_str());
    // The programs go before the session that shows them.
    if (!root_.empty())
        Msg({"kill", kFormClass, kCaption});
    ProgramFolderE2E::TearDown();
    session_.reset();
}

std::vector<std::string> WaylandE2E::Env() const
{
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = session_->Env();
    for (std::string entry :
         {"XDG_CONFIG_HOME=" + config_.string(), "XDG_RUNTIME_DIR=" + runtime_.string(),
          "PATH=" + bin_.string() + ":" + (path ? path : "/usr/bin:/bin"),
          std::string("QT_QPA_PLATFORM"), std::string("LC_ALL=C"), std::string("LANG=C")})
        env.push_back(entry);
    return env;
}

RunResult WaylandE2E::Msg(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{(StagedApp() / "zentrik-msg").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Only XDG_RUNTIME_DIR is overridden, so zentrik-msg looks in this test's runtime folder and
    // inherits everything else.
    return testing::Run(argv, {"XDG_RUNTIME_DIR=" + runtime_.string()});
}

Child WaylandE2E::StartVantor(const std::vector<std::string>& extraEnv)
{
    std::vector<std::string> env = Env();
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    Child clock = Child::Start({(app_ / "Vantor").string()}, env, root_.string(),
                               (root_ / "Vantor.out").string());
    // Polls for up to 15 s until three things hold: the process is alive, "pid" through
    // zentrik-msg exits 0, and a face window exists. A timeout is recorded as a failure with the
    // clock's log, but the Child is returned either way.
    EXPECT_TRUE(WaitFor(
        [&] {
            return clock.Running() && Msg({"pid", kFormClass, kCaption}).exitCode == 0
                   && FaceWindow(clock.Pid()) != 0;
        },
        15s))
        << "the clock did not come up on XWayland; it said:\n"
        << Output("Vantor");
    return clock;
}

std::vector<unsigned long> WaylandE2E::WindowsNamed(pid_t pid, const std::string& regex) const
{
    const RunResult r = session_->XRun(
        {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name", regex});
    std::vector<unsigned long> ids;
    std::istringstream in(r.out);
    // Reads whitespace-separated ids up to the first thing that is not a number, so empty or
    // failed xdotool output gives an empty list.
    for (unsigned long id; in >> id;)
        ids.push_back(id);
    return ids;
}

unsigned long WaylandE2E::FaceWindow(pid_t pid) const
{
    // The command form, one pixel at the top right, has the same title.
    for (unsigned long id : WindowsNamed(pid, "^Vantor$")) {
        const std::string type =
            session_->XRun({"xprop", "-id", std::to_string(id), "_NET_WM_WINDOW_TYPE"}).out;
        // Skips windows of dialog type and windows 1 pixel wide; the first other match is the
        // face.
        if (type.find("_NET_WM_WINDOW_TYPE_DIALOG") == std::string::npos
            && ReadWindow(*session_, id).geometry.width() > 1)
            return id;
    }
    return 0;
}

std::string WaylandE2E::Output(const std::string& program) const
{
    // Reads the whole log that Child::Start appended to; a missing file gives "".
    std::ifstream in(root_ / (program + ".out"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace zentrik::testing
