#include "platform/paths.h"

#include "platform/posix/posix.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zentrik::platform {
namespace {

std::string EnvAbsolute(const char* name)
{
    const char* value = std::getenv(name);
    // The XDG rules: relative values are invalid and must be ignored.
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

std::string HomeFolder()
{
    if (std::string home = EnvAbsolute("HOME"); !home.empty())
        return home;
    if (const passwd* pw = getpwuid(getuid());
        pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
}

} // namespace

bool HasExeSuffix(std::string_view name)
{
    return name.size() > 4 && EndsWithNoCase(name, ".exe");
}

fs::path ProgramFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return fs::current_path(ec);
    return exe.parent_path();
}

fs::path FromWindowsPath(std::string_view windowsPath, const fs::path& base)
{
    std::string native(windowsPath);
    for (char& c : native)
        if (c == '\\')
            c = '/';
    if (!native.empty() && native.front() == '/')
        return base
               / native.substr(native.find_first_not_of('/') == std::string::npos
                                   ? native.size()
                                   : native.find_first_not_of('/'));
    return base / native;
}

fs::path ProgramFile(std::string_view name)
{
    if (HasExeSuffix(name))
        name.remove_suffix(4);
    return FromWindowsPath(name, ProgramFolder());
}

std::string ShellFolderPath(ShellFolder folder)
{
    std::string config = EnvAbsolute("XDG_CONFIG_HOME");
    if (config.empty()) {
        std::string home = HomeFolder();
        if (!home.empty())
            config = home + "/.config";
    }
    if (config.empty())
        return {};
    switch (folder) {
    case ShellFolder::AppData: return config;
    case ShellFolder::Startup: return config + "/autostart";
    }
    return {};
}

fs::path SettingsFolder()
{
    // With no config home at all this is "/Zentrik", a folder at the root, just as a missing
    // AppData value gives one at the root of the drive; for a normal user it cannot be made and
    // every write then reports the settings file it could not write.
    return fs::path(ShellFolderPath(ShellFolder::AppData) + "/Zentrik");
}

fs::path SettingsFile()
{
    return SettingsFolder() / "Vantor.ini";
}

bool ForceDirectories(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

namespace {

// Creates `folder` (mode 0700) when missing and checks it through a descriptor of the folder
// itself, so the checks and the mode fix apply to the very folder that was checked, never to
// something swapped in between: a real folder (not a link), ours, and closed to others.
void SecureFolder(const fs::path& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create runtime folder " + folder.string());
    std::error_code ec;
    posix::UniqueFd fd = posix::Open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, ec);
    if (!fd)
        throw std::runtime_error("runtime folder " + folder.string()
                                 + " is not a folder owned by this user");
    struct stat st {};
    bool ok = !posix::Fstat(fd.get(), st) && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = ::fchmod(fd.get(), 0700) == 0;
    if (!ok)
        throw std::runtime_error("runtime folder " + folder.string()
                                 + " is not a private folder owned by this user");
}

bool UsableRuntimeDir(const std::string& dir)
{
    struct stat st {};
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::getuid();
}

} // namespace

fs::path RuntimeFolder()
{
    // A session's runtime folder that is missing or not ours (a "su" shell keeps the variable of
    // the other user) gives way to the per-user folder in /tmp.
    fs::path folder;
    if (std::string runtime = EnvAbsolute("XDG_RUNTIME_DIR"); UsableRuntimeDir(runtime))
        folder = fs::path(runtime) / "zentrik";
    else
        folder = fs::path("/tmp") / ("zentrik-" + std::to_string(::getuid()));
    SecureFolder(folder);
    return folder;
}

} // namespace zentrik::platform
