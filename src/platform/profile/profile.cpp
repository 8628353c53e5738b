#include "platform/profile/profile.h"

#include "platform/log.h"
#include "platform/posix/posix.h"
#include "platform/profile/profile_format_p.h"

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
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace zentrik::platform {

using profile_detail::Profile;

ProfileWriteError::ProfileWriteError(const fs::path& file, std::error_code reason)
    : std::runtime_error("Unable to write to " + file.string()), file_(file), code_(reason)
{}

namespace {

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

// A settings file is a few kilobytes; one far larger is refused rather than parsed and rewritten
// at every key. Read without blocking (a FIFO in its place never holds the program).
constexpr posix::FileRules kReadRules{.MaxBytes = kMaxProfileFile};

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
    // Says once (per file and reason) why a settings file that is there cannot be read; the
    // reader then gets its defaults, which the user would otherwise take for lost settings.
    void Unreadable(const std::string& path, std::error_code ec)
    {
        std::lock_guard lock(mutex_);
        entries_.erase(path);
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) {
            warned_.erase(path);
            return;
        }
        auto [it, fresh] = warned_.try_emplace(path, ec);
        if (!fresh && it->second == ec)
            return;
        it->second = ec;
        if (warned_.size() > kMaxEntries)
            warned_.clear();
        qCWarning(log::profile, "cannot read %s (%s); using the defaults", path.c_str(),
                  ec.message().c_str());
    }

private:
    static constexpr std::size_t kMaxEntries = 16;
    struct Entry {
        FileStamp stamp;
        std::shared_ptr<const Profile> profile;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::map<std::string, std::error_code> warned_;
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
    if (!posix::Stat(file, st) && S_ISREG(st.st_mode))
        if (auto cached = Cache().Get(path, FileStamp::Of(st)))
            return cached;

    std::error_code ec;
    std::optional<std::string> bytes = posix::ReadRegularFile(file, kReadRules, ec, &st);
    if (!bytes) {
        Cache().Unreadable(path, ec);
        return nullptr;
    }
    auto profile = std::make_shared<const Profile>(std::move(*bytes));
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
    // As the Windows reader gives a default back: trailing spaces (not tabs) dropped, then one
    // matching pair of quotes taken off, like a value's, and cut like a reader's buffer.
    while (!defaultValue.empty() && defaultValue.back() == ' ')
        defaultValue.remove_suffix(1);
    defaultValue = profile_detail::Unquote(defaultValue);
    return std::string(profile_detail::CutToLimit(defaultValue, kMaxProfileValue));
}

// ---- the write ------------------------------------------------------------------------------

void FsyncFolder(const fs::path& folder)
{
    std::error_code ec;
    posix::UniqueFd dir = posix::Open(folder, O_RDONLY | O_DIRECTORY, 0, ec);
    if (dir)
        (void)posix::Fsync(dir.get());
}

// The write lock of a settings file. The lock lives in a file of its own beside the settings file
// (".<name>.lock"), because the settings file is replaced by rename at every write: a lock on it
// would be taken on an inode that is about to go. The lock file is opened for reading only
// (flock needs no more) and made readable by everyone whatever the umask, so a lock file that
// another user made (the panel once run with sudo) does not lock this user out. When it cannot be
// opened all the same (made by an older version under umask 077), the folder itself is locked.
// Writers that hold the lock file also hold the folder shared, so the two kinds exclude each
// other. A writer waits its turn (flock wakes waiters when the lock goes; trying again at
// intervals would starve behind a writer that stores key after key).
class WriteLock {
public:
    std::error_code Acquire(const fs::path& folder, const std::string& name)
    {
        std::error_code ec;
        posix::UniqueFd file = OpenLockFile(folder / ("." + name + ".lock"));
        posix::UniqueFd dir = posix::Open(folder, O_RDONLY | O_DIRECTORY, 0, ec);
        if (!dir)
            return ec;
        if (file) {
            file_ = posix::FileLock::Acquire(std::move(file), LOCK_EX, std::nullopt, ec);
            if (ec)
                return ec;
        }
        folder_ = posix::FileLock::Acquire(std::move(dir), file_.held() ? LOCK_SH : LOCK_EX,
                                           std::nullopt, ec);
        return ec;
    }

private:
    static posix::UniqueFd OpenLockFile(const fs::path& path)
    {
        std::error_code ec;
        posix::UniqueFd made =
            posix::Open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644, ec);
        if (made) {
            (void)posix::Fchmod(made.get(), 0644);
            return made;
        }
        if (ec != std::errc::file_exists)
            return {};
        // Whatever is there must be a plain file: a FIFO or a link planted in its place is not
        // opened for waiting on.
        posix::FileRules rules;
        rules.FollowLinks = false;
        return std::move(posix::OpenRegularFile(path, rules, ec).fd);
    }

    posix::FileLock file_;
    posix::FileLock folder_;
};

// The folder a store's file lies in, known by its identity rather than by the spelling of its
// path: a write through another spelling must find the lock this thread already holds, or it
// would wait for itself.
struct FolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    friend bool operator==(const FolderId&, const FolderId&) = default;
};

std::optional<FolderId> FolderIdentity(const fs::path& folder)
{
    struct stat st {};
    if (posix::Stat(folder, st))
        return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

} // namespace

struct profile_detail::HeldStore {
    fs::path target; // as this store's first write spelt it
    FolderId folder;
    std::string name;
    WriteLock lock;
    bool held = false;
    // The file as this store last wrote it. While the lock is held no other writer can change it,
    // so a file that still has the same identity, size and times holds exactly these bytes and
    // is not read again for the next key.
    std::optional<FileStamp> writtenStamp;
    std::shared_ptr<const Profile> written;
};

namespace {

// The stores this thread holds open (ProfileStoreLock): most often none, sometimes one.
thread_local std::vector<profile_detail::HeldStore*> tHeldStores;

profile_detail::HeldStore* HeldStoreOf(const fs::path& target, const fs::path& folder,
                                       const std::string& name)
{
    if (tHeldStores.empty())
        return nullptr;
    for (profile_detail::HeldStore* store : tHeldStores)
        if (store->target == target)
            return store;
    const std::optional<FolderId> identity = FolderIdentity(folder);
    if (!identity)
        return nullptr;
    for (profile_detail::HeldStore* store : tHeldStores)
        if (store->folder == *identity && store->name == name)
            return store;
    return nullptr;
}

// What one write asks for: the text the key's line gets after "=", and for a value written with
// the quote rule the value a reader must then see; a key that already reads so keeps its line.
struct KeyWrite {
    std::string_view section;
    std::string_view key;
    std::string_view text;
    std::optional<std::string_view> readsAs;

    bool AlreadyIn(const Profile& profile) const
    {
        return profile.Holds(section, key, text)
               || (readsAs && profile.ReadsAs(section, key, *readsAs));
    }
};

// The file under the write lock: what it holds (nullptr when there is none yet), or why it
// cannot be written.
std::error_code ReadLocked(const fs::path& target, profile_detail::HeldStore* store,
                           std::shared_ptr<const Profile>& current)
{
    struct stat st {};
    if (store != nullptr && store->written && !posix::Stat(target, st)
        && FileStamp::Of(st) == store->writtenStamp) {
        current = store->written; // what this store wrote, checked when it was first read
        return {};
    }
    std::error_code ec;
    posix::FileRules rules = kReadRules;
    rules.FollowLinks = false; // links were followed before; one swapped in since is refused
    std::optional<std::string> before = posix::ReadRegularFile(target, rules, ec, &st);
    if (!before)
        return ec == std::errc::no_such_file_or_directory ? std::error_code() : ec;
    // Replacing by rename would get round a read-only file; Windows refuses one to every user,
    // so a file whose mode has no write bit is refused to root too.
    if ((st.st_mode & 0222) == 0 || posix::CheckAccess(target, W_OK))
        return std::make_error_code(std::errc::permission_denied);
    current = std::make_shared<const Profile>(std::move(*before));
    return {};
}

// One key written under the lock, through a temporary file that replaces the old one only when
// it is complete. Returns why it failed, leaving the old file as it was.
std::error_code WriteKey(const KeyWrite& write, const fs::path& file)
{
    std::error_code ec;
    // Through a symbolic link, also one whose target does not exist yet: the link stays.
    const fs::path target = posix::ResolveLinks(file, ec);
    if (ec)
        return ec;
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string name = target.filename().string();
    if (name.empty())
        return std::make_error_code(std::errc::is_a_directory);

    // A key that already holds the value needs no write, and so no lock: the common case of a
    // store, where most keys say what they said (often answered from the parsed copy). Once a
    // store holds the lock, the file is only looked at under it, below.
    profile_detail::HeldStore* store = HeldStoreOf(target, folder, name);
    if (store == nullptr || !store->held)
        if (auto current = LoadForReading(target); current && write.AlreadyIn(*current))
            return {};

    WriteLock ownLock;
    if (store == nullptr) {
        if ((ec = ownLock.Acquire(folder, name)))
            return ec;
    } else if (!store->held) {
        if ((ec = store->lock.Acquire(folder, name))) {
            store->lock = WriteLock();
            return ec;
        }
        store->held = true;
    }

    std::shared_ptr<const Profile> current;
    if ((ec = ReadLocked(target, store, current)))
        return ec;
    if (current && write.AlreadyIn(*current))
        return {}; // the file already says exactly this
    const Profile none{std::string()};
    const Profile& profile = current ? *current : none;
    std::string after = profile.WithValue(write.section, write.key, write.text);
    if (current && after == profile.Bytes())
        return {};
    if (after.size() > kReadRules.MaxBytes)
        return posix::Refusal::TooLarge;

    // No fsync here: a rename is atomic against a killed writer, and the filesystems we run on
    // flush a file's data before a rename that replaces another file commits. Durability is
    // asked for once per store with FlushPrivateProfile, not paid for by every key.
    posix::ReplaceOptions options;
    options.NewFileMode = 0666;
    if ((ec = posix::ReplaceFile(target, after, options)))
        return ec;
    Cache().Forget(target.string());
    Cache().Forget(file.string());
    if (store != nullptr) {
        struct stat st {};
        store->written.reset();
        if (!posix::Stat(target, st)) {
            store->writtenStamp = FileStamp::Of(st);
            store->written = std::make_shared<const Profile>(std::move(after));
        }
    }
    return {};
}

// Section and key as they may stand in the file; throws for a name that would read back as
// something else: refusing is safer than writing a line that means another key.
std::pair<std::string, std::string> CheckedNames(std::string_view section, std::string_view key,
                                                 const fs::path& file)
{
    std::string cleanSection = profile_detail::SanitiseForLine(section);
    std::string cleanKey = profile_detail::SanitiseForLine(key);
    const std::string_view trimmedKey = profile_detail::TrimBlanks(cleanKey);
    if (profile_detail::TrimBlanks(cleanSection).empty() || trimmedKey.empty()
        || cleanKey.find('=') != std::string::npos || trimmedKey.front() == '['
        || trimmedKey.front() == ';')
        throw ProfileWriteError(file, std::make_error_code(std::errc::invalid_argument));
    return {std::move(cleanSection), std::move(cleanKey)};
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
    std::error_code ec;
    const fs::path target = posix::ResolveLinks(file, ec);
    posix::CheckedFile in = posix::OpenRegularFile(target, kReadRules, ec);
    if (!in.fd)
        return;
    (void)posix::Fsync(in.fd.get());
    fs::path folder = target.parent_path();
    FsyncFolder(folder.empty() ? fs::path(".") : folder);
}

void WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const fs::path& file)
{
    const auto [cleanSection, cleanKey] = CheckedNames(section, key, file);
    const std::string cleanValue = profile_detail::SanitiseForLine(value);
    const std::string text = profile_detail::QuoteForReading(cleanValue);
    if (std::error_code ec = WriteKey({cleanSection, cleanKey, text, cleanValue}, file))
        throw ProfileWriteError(file, ec);
}

std::optional<std::string> GetPrivateProfileStored(std::string_view section, std::string_view key,
                                                   const fs::path& file)
{
    auto profile = LoadForReading(file);
    if (!profile)
        return std::nullopt;
    return profile->FindStored(section, key);
}

void WritePrivateProfileStored(std::string_view section, std::string_view key,
                               std::string_view stored, const fs::path& file)
{
    const auto [cleanSection, cleanKey] = CheckedNames(section, key, file);
    const std::string text = profile_detail::LineBreaksToBlanks(stored);
    if (std::error_code ec = WriteKey({cleanSection, cleanKey, text, std::nullopt}, file))
        throw ProfileWriteError(file, ec);
}

ProfileStoreLock::ProfileStoreLock(const fs::path& file)
{
    std::error_code ec;
    const fs::path target = posix::ResolveLinks(file, ec);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    const std::string name = target.filename().string();
    const std::optional<FolderId> identity = FolderIdentity(folder);
    // Without a folder there is nothing to lock: each write then fails on its own.
    if (ec || name.empty() || !identity || HeldStoreOf(target, folder, name) != nullptr)
        return;
    held_ = std::make_unique<profile_detail::HeldStore>();
    held_->target = target;
    held_->folder = *identity;
    held_->name = name;
    tHeldStores.push_back(held_.get());
}

ProfileStoreLock::~ProfileStoreLock()
{
    if (held_)
        std::erase(tHeldStores, held_.get());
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

std::optional<std::string> IniFile::ReadStored(std::string_view section, std::string_view key) const
{
    return GetPrivateProfileStored(section, key, file_);
}

void IniFile::WriteStored(std::string_view section, std::string_view key, std::string_view stored)
{
    WritePrivateProfileStored(section, key, stored, file_);
}

} // namespace zentrik::platform
