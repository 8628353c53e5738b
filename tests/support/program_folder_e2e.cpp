#include "program_folder_e2e.h"

#include "ini_text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace zentrik::testing {

namespace {

void WriteScript(const fs::path& file, const std::string& body)
{
    std::ofstream(file) << "#!/bin/sh\n" << body;
    // replace leaves exactly owner read, write and execute, so the script can be started as a
    // program.
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace);
}

int XwininfoField(const std::string& info, const std::string& field)
{
    std::smatch m;
    // Matches "field:", then whitespace and a possibly negative integer. It returns -1 when
    // xwininfo printed no such field.
    if (std::regex_search(info, m, std::regex(field + ":\\s+(-?\\d+)")))
        return std::stoi(m[1]);
    return -1;
}

} // namespace

fs::path StagedApp()
{
    return ZENTRIK_APP_DIR;
}

bool ProgramFolderE2E::MakeFolders(const char* prefix, const char* programFolder)
{
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    // mkdtemp fills in the XXXXXX of pattern in place, so pattern becomes the new folder's path.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make " << pattern;
        return false;
    }
    root_ = pattern;
    app_ = root_ / programFolder;
    bin_ = root_ / "bin";
    config_ = root_ / "config";
    runtime_ = root_ / "runtime";
    log_ = root_ / "started.log";
    for (const auto& d : {app_, bin_, config_, runtime_})
        fs::create_directories(d);
    // The runtime folder is made owner-only, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    return true;
}

void ProgramFolderE2E::CopyStaged(const std::string& program) const
{
    fs::copy_file(StagedApp() / program, app_ / program);
}

void ProgramFolderE2E::WriteLoggingStandIns(std::initializer_list<const char*> programs) const
{
    // Each start logs "basename|working folder|arguments". xdg-open goes into bin_, which
    // FolderEnv puts first on PATH.
    const std::string logging = "printf '%s|%s|%s\\n' \"$(basename \"$0\")\" \"$(pwd)\" \"$*\" >> '"
                                + log_.string() + "'\n";
    for (const char* program : programs)
        WriteScript(app_ / program, logging);
    WriteScript(bin_ / "xdg-open", logging);
}

void ProgramFolderE2E::WriteTimedStandIns(std::initializer_list<fs::path> files) const
{
    // Here the middle field is the epoch time in milliseconds from date +%s%3N, in place of the
    // folder.
    const std::string logging =
        "printf '%s|%s|%s\\n' \"$(basename \"$0\")\" \"$(date +%s%3N)\" \"$*\" >> '" + log_.string()
        + "'\n";
    for (const fs::path& file : files)
        WriteScript(file, logging);
}

bool ProgramFolderE2E::StartDesktop(bool compositor)
{
    try {
        desktop_ = std::make_unique<XDesktop>(compositor);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return false;
    }
    return true;
}

void ProgramFolderE2E::TearDown()
{
    // The desktop is released before the folders are removed or reported.
    desktop_.reset();
    if (!root_.empty() && !HasFailure())
        fs::remove_all(root_);
    else if (!root_.empty())
        std::fprintf(stderr, "kept the test's folders in %s\n", root_.c_str());
}

std::vector<std::string> ProgramFolderE2E::FolderEnv() const
{
    const char* path = std::getenv("PATH");
    // bin_ comes before the inherited PATH; without a PATH, /usr/bin:/bin stands in.
    return {"XDG_CONFIG_HOME=" + config_.string(), "XDG_RUNTIME_DIR=" + runtime_.string(),
            "PATH=" + bin_.string() + ":" + (path ? path : "/usr/bin:/bin")};
}

std::vector<std::string> ProgramFolderE2E::Env() const
{
    std::vector<std::string> env = FolderEnv();
    if (desktop_)
        env.push_back(desktop_->DisplayEnv());
    // The locale variables set to C fix the program's texts and formats.
    env.insert(env.end(), {"QT_QPA_PLATFORM=xcb", "LC_ALL=C", "LANG=C"});
    return env;
}

void ProgramFolderE2E::WriteIni(const std::string& text) const
{
    fs::create_directories(IniPath().parent_path());
    std::ofstream(IniPath()) << text;
}

std::string ProgramFolderE2E::ReadIni() const
{
    std::ifstream in(IniPath());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<std::string> ProgramFolderE2E::IniEntry(const std::string& section,
                                                      const std::string& key) const
{
    return IniValue(ReadIni(), section, key);
}

RunResult ProgramFolderE2E::Msg(const std::vector<std::string>& args) const
{
    std::vector<std::string> argv{(StagedApp() / "zentrik-msg").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    // Needs a started desktop, since desktop_ is dereferenced for its display.
    return zentrik::testing::Run(argv,
                                 {"XDG_RUNTIME_DIR=" + runtime_.string(), desktop_->DisplayEnv()});
}

QRect ProgramFolderE2E::Geometry(unsigned long window) const
{
    RunResult info = XRun(*desktop_, {"xwininfo", "-id", std::to_string(window)});
    return QRect(XwininfoField(info.out, "Absolute upper-left X"),
                 XwininfoField(info.out, "Absolute upper-left Y"), XwininfoField(info.out, "Width"),
                 XwininfoField(info.out, "Height"));
}

std::vector<std::string> ProgramFolderE2E::Log() const
{
    std::vector<std::string> lines;
    // A log that has not been written yet yields no lines.
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool ProgramFolderE2E::WaitForLogLines(size_t count, std::chrono::milliseconds timeout) const
{
    return WaitFor([&] { return Log().size() >= count; }, timeout);
}

} // namespace zentrik::testing
