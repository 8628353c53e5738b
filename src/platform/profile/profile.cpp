#include "platform/profile/profile.h"

#include "platform/profile/profile_format_p.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zentrik::platform {

using profile_detail::Profile;

ProfileWriteError::ProfileWriteError(const fs::path& file)
    : std::runtime_error("Unable to write to " + file.string()), file_(file)
{}

namespace {

// ---- small POSIX helpers -------------------------------------------------------------------

class Fd {
public:
    explicit Fd(int fd = -1) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    void reset() noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Closes and reports whether the close itself succeeded (it can report a failed write-back).
    bool close() noexcept
    {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool ReadAll(int fd, std::string& out)
{
    out.clear();
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// ---- parsed-file cache ---------------------------------------------------------------------
//
// The clock reads some thirty keys per load; each read would otherwise open and parse the file.
// A parsed copy is reused while the file's identity and times are unchanged. A snapshot is only
// kept when the file's change time lies clearly in the past: two changes within one tick of the
// file-system clock can leave the same size and times (and, after rename, a reused inode), so a
// snapshot of a file that is still "hot" is never trusted.

struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    timespec ctime{};

    static FileStamp Of(const struct stat& st)
    {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const noexcept
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec
               && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec
               && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

constexpr std::int64_t kSettledNanoseconds = 200'000'000;

bool IsSettled(const struct stat& st)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    auto ns = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    std::int64_t newest = std::max(ns(st.st_mtim), ns(st.st_ctim));
    std::int64_t age = ns(now) - newest;
    return age > kSettledNanoseconds;
}

class ProfileCache {
public:
    std::shared_ptr<const Profile> Get(const std::string& path, const FileStamp& stamp)
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(path);
        if (it != entries_.end() && it->second.stamp == stamp)
            return it->second.profile;
        return nullptr;
    }
    void Put(const std::string& path, const FileStamp& stamp, std::shared_ptr<const Profile> p)
    {
        std::lock_guard lock(mutex_);
        if (entries_.size() >= kMaxEntries && entries_.find(path) == entries_.end())
            entries_.clear();
        entries_[path] = Entry{stamp, std::move(p)};
    }
    void Forget(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        entries_.erase(path);
    }

private:
    static constexpr std::size_t kMaxEntries = 16;
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const Profile> profile;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

ProfileCache& Cache()
{
    static ProfileCache cache;
    return cache;
}

// The parsed file, or nullptr when there is none (or it cannot be read: the same for a reader).
std::shared_ptr<const Profile> LoadForReading(const fs::path& file)
{
    const std::string path = file.string();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    if (auto cached = Cache().Get(path, FileStamp::Of(st)))
        return cached;

    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    std::string bytes;
    if (!ReadAll(fd.get(), bytes))
        return nullptr;
    auto profile = std::make_shared<const Profile>(std::move(bytes));
    // The stamp comes from before the read: a change during the read makes it stale at once.
    if (IsSettled(st))
        Cache().Put(path, FileStamp::Of(st), profile);
    return profile;
}

std::optional<std::string> FindValue(std::string_view section, std::string_view key,
                                     const fs::path& file)
{
    auto profile = LoadForReading(file);
    if (!profile)
        return std::nullopt;
    return profile->Find(section, key);
}

std::string DefaultValue(std::string_view defaultValue)
{
    // Like a reader's buffer, the default is cut to the longest value, and its trailing blanks
    // are dropped.
    defaultValue = profile_detail::CutToLimit(defaultValue, kMaxProfileValue);
    while (!defaultValue.empty() && profile_detail::IsProfileBlank(defaultValue.back()))
        defaultValue.remove_suffix(1);
    return std::string(defaultValue);
}

// ---- the write ------------------------------------------------------------------------------

// The settings file itself when `file` is a symbolic link, so a write replaces the target and
// keeps the link.
fs::path WriteTarget(const fs::path& file)
{
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(file.c_str(), nullptr)) {
            fs::path target(real);
            ::free(real);
            return target;
        }
    }
    return file;
}

void FsyncFolder(const fs::path& folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

// One key written under the lock, through a temporary file that replaces the old one only when
// it is complete and on disk. Returns false on any failure, leaving the old file as it was.
bool WriteKey(std::string_view section, std::string_view key, std::string_view value,
              const fs::path& file)
{
    const fs::path target = WriteTarget(file);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string name = target.filename().string();
    if (name.empty())
        return false;

    // The lock lives in its own file: the settings file is replaced by rename at every write,
    // so a lock on the settings file itself would be taken on an inode that is about to go.
    // Opened for reading only (flock needs no more), so a lock file that another user made
    // (the panel once run with sudo) does not lock this user out of the settings.
    const fs::path lockPath = folder / ("." + name + ".lock");
    Fd lock(::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!lock.valid())
        return false;
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR)
            return false;

    std::string before;
    struct stat st {};
    bool exists = false;
    {
        Fd in(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.valid()) {
            if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadAll(in.get(), before))
                return false;
            exists = true;
            // Replacing by rename would get round a read-only file; the Windows write fails.
            if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
                return false;
        } else if (errno != ENOENT) {
            return false;
        }
    }

    Profile profile(std::move(before));
    std::string after = profile.WithValue(section, key, value);
    if (exists && after == profile.bytes())
        return true; // the file already says exactly this

    // Only the lock holder uses this name, so a leftover from a killed writer is simply replaced.
    const fs::path tempPath = folder / ("." + name + ".tmp");
    if (::unlink(tempPath.c_str()) != 0 && errno != ENOENT)
        return false;
    const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
    Fd out(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!out.valid())
        return false;
    bool ok = true;
    if (exists) {
        // open() applied the umask; the replacement keeps the old file's permissions and owner.
        ok = ::fchmod(out.get(), st.st_mode & 07777) == 0;
        if (ok && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
            (void)::fchown(out.get(), st.st_uid, st.st_gid);
    }
    // No fsync here: a rename is atomic against a killed writer, and the filesystems we run on
    // flush a file's data before a rename that replaces another file commits. Durability is
    // asked for once per store with FlushPrivateProfile, not paid for by every key.
    ok = ok && WriteAll(out.get(), after);
    ok = out.close() && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    Cache().Forget(target.string());
    Cache().Forget(file.string());
    return true;
}

} // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, const fs::path& file)
{
    if (auto value = FindValue(section, key, file))
        return std::move(*value);
    return DefaultValue(defaultValue);
}

void FlushPrivateProfile(const fs::path& file)
{
    const fs::path target = WriteTarget(file);
    Fd in(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return;
    ::fsync(in.get());
    fs::path folder = target.parent_path();
    FsyncFolder(folder.empty() ? fs::path(".") : folder);
}

void WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const fs::path& file)
{
    const std::string cleanSection = profile_detail::SanitiseForLine(section);
    const std::string cleanKey = profile_detail::SanitiseForLine(key);
    const std::string cleanValue = profile_detail::SanitiseForLine(value);
    // A name that is empty, or that would read back as something else, cannot be written as
    // asked; refusing is safer than writing a line that means another key.
    if (profile_detail::TrimBlanks(cleanSection).empty()
        || profile_detail::TrimBlanks(cleanKey).empty() || cleanKey.find('=') != std::string::npos
        || profile_detail::TrimBlanks(cleanKey).front() == '['
        || profile_detail::TrimBlanks(cleanKey).front() == ';')
        throw ProfileWriteError(file);
    if (!WriteKey(cleanSection, cleanKey, cleanValue, file))
        throw ProfileWriteError(file);
}

// ---- encodings ----------------------------------------------------------------------------

bool ParseProfileInteger(std::string_view text, int& out)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Hexadecimal of up to 32 bits; like the Delphi reader, 0xFFFFFFFF is -1.
        std::string_view digits = text.substr(2);
        std::uint32_t value = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (ec != std::errc() || end != digits.data() + digits.size())
            return false;
        out = static_cast<int>(value);
        return true;
    }
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-')
            return false;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return false;
    out = value;
    return true;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    return GetPrivateProfileString(section, key, defaultValue, file_);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    auto text = FindValue(section, key, file_);
    int value = 0;
    if (text && ParseProfileInteger(*text, value))
        return value;
    return defaultValue;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::KeyExists(std::string_view section, std::string_view key) const
{
    return FindValue(section, key, file_).has_value();
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    WritePrivateProfileString(section, key, value, file_);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WritePrivateProfileString(section, key, std::to_string(value), file_);
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WritePrivateProfileString(section, key, value ? "1" : "0", file_);
}

} // namespace zentrik::platform
