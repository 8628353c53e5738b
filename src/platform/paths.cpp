#include "platform/paths.h"

#include "platform/log.h"
#include "platform/posix/posix.h"
#include "platform/posix/text.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <system_error>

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
    if (std::optional<fs::path> home = posix::UserHomeFolder())
        return home->string();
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

bool ForceDirectories(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

namespace {

constexpr const char* kRuntime = "runtime";
constexpr const char* kData = "data";

// `kind` says which of the user's folders it is: the runtime or the data folder.
void Refuse(const fs::path& folder, const std::string& why, const char* kind = kRuntime)
{
    qCWarning(log::session, "the %s folder %s cannot be used: %s", kind, folder.c_str(),
              why.c_str());
}

// Creates `folder` (mode 0700) when missing, unless `use` says to take only one that exists, and
// checks it through a descriptor of the folder itself, so the checks and the mode fix apply to
// the very folder that was checked, never to something swapped in between: a real folder (not a
// link), ours, and closed to others. Says on the log which folder cannot be used and why; a
// folder that is merely missing (FolderUse::Existing) is no news.
bool SecureFolder(const fs::path& folder, const char* kind = kRuntime,
                  FolderUse use = FolderUse::Create)
{
    if (use == FolderUse::Create) {
        if (std::error_code ec = posix::MakeFolder(folder, 0700);
            ec && ec != std::errc::file_exists) {
            Refuse(folder, "it cannot be created: " + ec.message(), kind);
            return false;
        }
    }
    std::error_code ec;
    posix::UniqueFd fd = posix::Open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, ec);
    if (!fd && use == FolderUse::Existing && ec == std::errc::no_such_file_or_directory)
        return false;
    if (!fd) {
        // O_NOFOLLOW with O_DIRECTORY says ENOTDIR for a link as for a file.
        struct stat st {};
        const bool link = !posix::Lstat(folder, st) && S_ISLNK(st.st_mode);
        Refuse(folder,
               link                               ? "it is a symbolic link"
               : ec == std::errc::not_a_directory ? "it is not a folder"
                                                  : ec.message(),
               kind);
        return false;
    }
    struct stat st {};
    if ((ec = posix::Fstat(fd.get(), st))) {
        Refuse(folder, ec.message(), kind);
        return false;
    }
    if (st.st_uid != posix::EffectiveUser()) {
        Refuse(folder, "it belongs to user " + std::to_string(st.st_uid), kind);
        return false;
    }
    if ((st.st_mode & 077) != 0 && (ec = posix::Fchmod(fd.get(), 0700))) {
        Refuse(folder, "it is open to others and cannot be closed: " + ec.message(), kind);
        return false;
    }
    return true;
}

bool UsableRuntimeDir(const std::string& dir)
{
    struct stat st {};
    return !dir.empty() && !posix::Stat(dir, st) && S_ISDIR(st.st_mode)
           && st.st_uid == posix::EffectiveUser();
}

// An XDG base folder: $<variable> when it is absolute, else `underHome` in the home folder;
// empty without either.
std::string XdgBaseFolder(const char* variable, const char* underHome)
{
    if (std::string folder = EnvAbsolute(variable); !folder.empty())
        return folder;
    if (std::string home = HomeFolder(); !home.empty())
        return home + underHome;
    return {};
}

// $XDG_CACHE_HOME, else ~/.cache: in the user's own home, where no other user can put anything
// first (unlike /tmp).
std::string CacheHome()
{
    return XdgBaseFolder("XDG_CACHE_HOME", "/.cache");
}

std::string HostName()
{
    std::string host = posix::HostName().value_or("localhost");
    for (char& c : host)
        if (c == '/')
            c = '_';
    return host;
}

} // namespace

std::optional<fs::path> RuntimeFolder()
{
    // A session's runtime folder that is missing or not ours (a "su" shell keeps the variable of
    // the other user) gives way to a folder in the user's cache. That one is per host, as a home
    // may be shared between machines and the pids written here mean something on one only.
    if (std::string runtime = EnvAbsolute("XDG_RUNTIME_DIR"); UsableRuntimeDir(runtime)) {
        fs::path folder = fs::path(runtime) / "zentrik";
        if (!SecureFolder(folder))
            return std::nullopt;
        return folder;
    }
    const std::string cache = CacheHome();
    if (cache.empty()) {
        qCWarning(log::session,
                  "no runtime folder: XDG_RUNTIME_DIR is not this user's folder and there is no "
                  "home folder");
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_directory(cache, ec) && !fs::create_directories(cache, ec)) {
        Refuse(cache, "it cannot be created: " + ec.message());
        return std::nullopt;
    }
    const fs::path zentrik = fs::path(cache) / "zentrik";
    const fs::path folder = zentrik / ("runtime-" + HostName());
    if (!SecureFolder(zentrik) || !SecureFolder(folder))
        return std::nullopt;
    return folder;
}

std::optional<fs::path> RuntimeSubfolder(std::string_view name)
{
    std::optional<fs::path> parent = RuntimeFolder();
    if (!parent)
        return std::nullopt;
    const fs::path folder = *parent / name;
    if (SecureFolder(folder))
        return folder;
    // Whatever stands in its place was left by someone else while the runtime folder was open to
    // others (it is ours and closed now): it goes aside, and a folder of our own is made.
    if (std::error_code ec = posix::SetAside(folder)) {
        Refuse(folder, "what is in its place cannot be moved aside: " + ec.message());
        return std::nullopt;
    }
    qCWarning(log::session, "set aside %s, which was not this user's private folder",
              folder.c_str());
    if (!SecureFolder(folder))
        return std::nullopt;
    return folder;
}

std::string DataHome()
{
    return XdgBaseFolder("XDG_DATA_HOME", "/.local/share");
}

fs::path UserDataFolder()
{
    const std::string data = DataHome();
    return data.empty() ? fs::path() : fs::path(data) / "Zentrik";
}

std::optional<fs::path> UserDataSubfolder(std::string_view name, FolderUse use)
{
    const std::string data = DataHome();
    if (data.empty()) {
        qCWarning(log::session, "no data folder: neither XDG_DATA_HOME nor a home folder is known");
        return std::nullopt;
    }
    // The data home itself may be a link (a home arranged with links is common); it must lead to
    // a folder of ours. One that others own (a shared folder, another user's home whose variables
    // a "su" shell kept) is not this user's store. It is made when missing; whatever stands in
    // its way is judged below.
    if (use == FolderUse::Create)
        ForceDirectories(data);
    struct stat st {};
    if (std::error_code ec = posix::Stat(data, st)) {
        if (use == FolderUse::Create || ec != std::errc::no_such_file_or_directory)
            Refuse(data, ec.message(), kData);
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        Refuse(data, "it is not a folder", kData);
        return std::nullopt;
    }
    if (st.st_uid != posix::EffectiveUser()) {
        Refuse(data, "it belongs to user " + std::to_string(st.st_uid), kData);
        return std::nullopt;
    }
    const fs::path zentrik = UserDataFolder();
    const fs::path folder = zentrik / name;
    if (!SecureFolder(zentrik, kData, use) || !SecureFolder(folder, kData, use))
        return std::nullopt;
    return folder;
}

} // namespace zentrik::platform
