#include "vantor_fixture.h"

#include <QString>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace zentrik::testing {

namespace {

const fs::path kStagedApp = ZENTRIK_APP_DIR;

void WriteScript(const fs::path& file, const std::string& body)
{
    std::ofstream(file) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
}

// A stand-in that records how it was started.
std::string LoggingStandIn(const fs::path& log)
{
    return "printf '%s|%s|%s\\n' \"$(basename \"$0\")\" \"$(pwd)\" \"$*\" >> '" + log.string()
           + "'\n";
}

int XwininfoField(const std::string& info, const std::string& field)
{
    std::smatch m;
    if (std::regex_search(info, m, std::regex(field + ":\\s+(-?\\d+)")))
        return std::stoi(m[1]);
    return -1;
}

} // namespace

void VantorE2E::SetUp()
{
    if (!fs::exists(kStagedApp / "Vantor"))
        GTEST_SKIP() << "the clock is not built yet: " << (kStagedApp / "Vantor").string()
                     << " is missing";
    char pattern[] = "/tmp/zentrik-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    app_ = root_ / "app";
    bin_ = root_ / "bin";
    config_ = root_ / "config";
    runtime_ = root_ / "runtime";
    log_ = root_ / "started.log";
    for (const auto& d : {app_, bin_, config_, runtime_})
        fs::create_directories(d);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);

    // A copy, not a link: the clock finds its program folder through its own executable.
    fs::copy_file(kStagedApp / "Vantor", app_ / "Vantor");
    fs::create_directory_symlink(kStagedApp / "Clk", app_ / "Clk");
    if (fs::exists(kStagedApp / "zentrik-msg"))
        fs::create_symlink(kStagedApp / "zentrik-msg", app_ / "zentrik-msg");
    for (const char* standIn : {"Dialdeck", "Notelet", "Chimer", "Pauser"})
        WriteScript(app_ / standIn, LoggingStandIn(log_));
    // The desktop's opener, first on the clock's PATH.
    WriteScript(bin_ / "xdg-open", LoggingStandIn(log_));

    try {
        desktop_ = std::make_unique<XDesktop>(WithCompositor());
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

void VantorE2E::TearDown()
{
    desktop_.reset();
    if (!root_.empty() && !HasFailure())
        fs::remove_all(root_);
    else if (!root_.empty())
        std::fprintf(stderr, "kept the test's folders in %s\n", root_.c_str());
}

void VantorE2E::WriteIni(const std::string& text) const
{
    fs::create_directories(IniPath().parent_path());
    std::ofstream(IniPath()) << text;
}

std::string VantorE2E::ReadIni() const
{
    std::ifstream in(IniPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string VantorE2E::IniValue(const std::string& section, const std::string& key) const
{
    std::istringstream in(ReadIni());
    std::string line, current;
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[') {
            current = lower(line.substr(1, line.find(']') - 1));
            continue;
        }
        auto eq = line.find('=');
        if (eq != std::string::npos && current == lower(section)
            && lower(line.substr(0, eq)) == lower(key))
            return line.substr(eq + 1);
    }
    return {};
}

Child VantorE2E::StartVantor(bool waitReady, const std::vector<std::string>& extraEnv)
{
    const char* path = std::getenv("PATH");
    std::vector<std::string> env{desktop_->displayEnv(),
                                 "XDG_CONFIG_HOME=" + config_.string(),
                                 "XDG_RUNTIME_DIR=" + runtime_.string(),
                                 "PATH=" + bin_.string() + ":" + (path ? path : "/usr/bin:/bin"),
                                 "QT_QPA_PLATFORM=xcb",
                                 "LC_ALL=C",
                                 "LANG=C"};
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
            if (!clock.running())
                return false;
            if (Msg({"pid", kFormClass, kCaption}).exitCode != 0)
                return false;
            unsigned long face = FaceWindow(clock.pid());
            return face != 0 && Geometry(face).width() > 1;
        },
        15s);
}

RunResult VantorE2E::Msg(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{(kStagedApp / "zentrik-msg").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return zentrik::testing::Run(argv,
                                 {"XDG_RUNTIME_DIR=" + runtime_.string(), desktop_->displayEnv()});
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
    while (in >> id)
        ids.push_back(id);
    return ids;
}

bool VantorE2E::IsDialog(unsigned long window) const
{
    RunResult r = XRun(*desktop_, {"xprop", "-id", std::to_string(window), "_NET_WM_WINDOW_TYPE"});
    return r.out.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
}

unsigned long VantorE2E::FaceWindow(pid_t pid) const
{
    for (unsigned long id : WindowsNamed(pid, "^Vantor$")) {
        RunResult info = XRun(*desktop_, {"xwininfo", "-id", std::to_string(id)});
        if (info.out.find("IsViewable") != std::string::npos && !IsDialog(id))
            return id;
    }
    return 0;
}

QRect VantorE2E::Geometry(unsigned long window) const
{
    RunResult info = XRun(*desktop_, {"xwininfo", "-id", std::to_string(window)});
    return QRect(XwininfoField(info.out, "Absolute upper-left X"),
                 XwininfoField(info.out, "Absolute upper-left Y"), XwininfoField(info.out, "Width"),
                 XwininfoField(info.out, "Height"));
}

std::vector<std::string> VantorE2E::Log() const
{
    std::vector<std::string> lines;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool VantorE2E::WaitForLogLines(size_t count, std::chrono::milliseconds timeout) const
{
    return WaitFor([&] { return Log().size() >= count; }, timeout);
}

} // namespace zentrik::testing
