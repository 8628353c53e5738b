#include "dialdeck_fixture.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace zentrik::testing {

namespace {

const fs::path kStagedApp = ZENTRIK_APP_DIR;

void WriteScript(const fs::path& file, const std::string& body)
{
    std::ofstream(file) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
}

int XwininfoField(const std::string& info, const std::string& field)
{
    std::smatch m;
    if (std::regex_search(info, m, std::regex(field + ":\\s+(-?\\d+)")))
        return std::stoi(m[1]);
    return -1;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

void DialdeckE2E::SetUp()
{
    if (!fs::exists(kStagedApp / "Dialdeck"))
        GTEST_SKIP() << "the panel is not built yet: " << (kStagedApp / "Dialdeck").string();
    char pattern[] = "/tmp/zentrik-e2e-panel-XXXXXX";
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

    // Copies, not links: each program finds its program folder through its own executable.
    fs::copy_file(kStagedApp / "Dialdeck", app_ / "Dialdeck");
    if (fs::exists(kStagedApp / "Vantor"))
        fs::copy_file(kStagedApp / "Vantor", app_ / "Vantor");
    fs::create_directory_symlink(kStagedApp / "Clk", app_ / "Clk");
    const std::string logging = "printf '%s|%s|%s\\n' \"$(basename \"$0\")\" \"$(pwd)\" \"$*\" >> '"
                                + log_.string() + "'\n";
    for (const char* standIn : {"Notelet", "Chimer", "Pauser"})
        WriteScript(app_ / standIn, logging);
    // The desktop's opener, first on PATH.
    WriteScript(bin_ / "xdg-open", logging);

    try {
        desktop_ = std::make_unique<XDesktop>(false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

void DialdeckE2E::TearDown()
{
    desktop_.reset();
    if (!root_.empty() && !HasFailure())
        fs::remove_all(root_);
    else if (!root_.empty())
        std::fprintf(stderr, "kept the test's folders in %s\n", root_.c_str());
}

void DialdeckE2E::WriteIni(const std::string& text) const
{
    fs::create_directories(IniPath().parent_path());
    std::ofstream(IniPath()) << text;
}

std::optional<std::string> DialdeckE2E::IniValue(const std::string& section,
                                                 const std::string& key) const
{
    std::ifstream in(IniPath());
    std::string line, current;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[') {
            current = Lower(line.substr(1, line.find(']') - 1));
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos && current == Lower(section)
            && Lower(line.substr(0, eq)) == Lower(key))
            return line.substr(eq + 1);
    }
    return std::nullopt;
}

std::vector<std::string> DialdeckE2E::Env() const
{
    const char* path = std::getenv("PATH");
    return {desktop_->displayEnv(),
            "XDG_CONFIG_HOME=" + config_.string(),
            "XDG_RUNTIME_DIR=" + runtime_.string(),
            "PATH=" + bin_.string() + ":" + (path ? path : "/usr/bin:/bin"),
            "QT_QPA_PLATFORM=xcb",
            "LC_ALL=C",
            "LANG=C",
            "ZENTRIK_ALSA_DEVICE=null"};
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
            if (!panel.running() || MainWindow(panel.pid()) == 0)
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

QRect DialdeckE2E::Geometry(unsigned long window) const
{
    RunResult info = XRun(*desktop_, {"xwininfo", "-id", std::to_string(window)});
    return QRect(XwininfoField(info.out, "Absolute upper-left X"),
                 XwininfoField(info.out, "Absolute upper-left Y"), XwininfoField(info.out, "Width"),
                 XwininfoField(info.out, "Height"));
}

unsigned long DialdeckE2E::ActiveWindow() const
{
    RunResult r = XRun(*desktop_, {"xdotool", "getactivewindow"});
    try {
        return std::stoul(r.out);
    } catch (...) {
        return 0;
    }
}

RunResult DialdeckE2E::Msg(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{(kStagedApp / "zentrik-msg").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return zentrik::testing::Run(argv,
                                 {"XDG_RUNTIME_DIR=" + runtime_.string(), desktop_->displayEnv()});
}

std::vector<std::string> DialdeckE2E::Log() const
{
    std::vector<std::string> lines;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool DialdeckE2E::WaitForLogLines(size_t count, std::chrono::milliseconds timeout) const
{
    return WaitFor([&] { return Log().size() >= count; }, timeout);
}

} // namespace zentrik::testing
