// The POSIX kit: file descriptors owned by one RAII class, every call retried on EINTR in one
// place, bounded reads of files another user may have put in place, file locks that give up after
// a while, whole-file replacement by rename, and what /proc says about a process.
//
// Failures come back as std::error_code: errno values (std::system_category) or a Refusal (the
// kit's own reasons, such as "is not a regular file"). Nothing here throws or logs; the caller
// decides what a failure means. Every system call goes through the table in system_calls_p.h so
// that tests can make any of them fail.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>

namespace zentrik::platform::posix {

// Why the kit refused a file or a lock although no system call failed.
enum class Refusal {
    NotRegular = 1, // a folder, FIFO, device, socket or link where a regular file belongs
    NotOwned,       // belongs to another user
    TooLarge,       // larger than the caller's limit
    LockTimedOut,   // another process held the lock for longer than the caller would wait
    TooManyLinks,   // a chain of symbolic links too long to follow
};
std::error_code make_error_code(Refusal refusal);

// errno as an error code.
std::error_code LastError() noexcept;

// Runs `call` again for as long as it fails with EINTR.
template <typename Call>
auto RetryOnInterrupt(Call&& call) -> decltype(call())
{
    for (;;) {
        auto result = call();
        if (!(result == -1 && errno == EINTR))
            return result;
    }
}

// The one owner of a file descriptor.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    explicit operator bool() const noexcept { return valid(); }
    int release() noexcept;
    // Closes what it holds (errors ignored) and takes `fd`.
    void reset(int fd = -1) noexcept;
    // Closes and reports the close's own failure: on some file systems the last chance to hear
    // that written data could not be stored. EINTR counts as closed (Linux has let go of the fd).
    std::error_code close() noexcept;

private:
    int fd_ = -1;
};

// open(2) and openat(2) with O_CLOEXEC added, retried on EINTR.
UniqueFd Open(const std::filesystem::path& path, int flags, mode_t mode, std::error_code& ec);
UniqueFd OpenAt(int folderFd, const char* name, int flags, mode_t mode, std::error_code& ec);

// Reads to the end; Refusal::TooLarge once more than `limit` bytes came (nothing is kept then).
std::error_code ReadAll(int fd, std::string& out, std::size_t limit = static_cast<std::size_t>(-1));
// Writes everything, going on after short writes; the error of the first write that fails
// (ENOSPC, EFBIG, EIO ...), or EIO for a write that takes nothing.
std::error_code WriteAll(int fd, std::string_view data);
std::error_code Fsync(int fd);
std::error_code Fstat(int fd, struct stat& st);
std::error_code Fchmod(int fd, mode_t mode);

// How a file another program may have placed is opened: never blocking in open() (a FIFO or a
// device never holds the caller), and checked on the opened descriptor, so nothing can be
// swapped in between the check and the use.
struct FileRules {
    std::size_t maxBytes = 1 << 20;
    bool followLinks = true;  // false: a symbolic link itself is refused (ELOOP)
    bool ownedBySelf = false; // true: only a file of this process's effective user
    int extraFlags = 0;       // O_RDWR to be able to lock it, O_CREAT ...
    mode_t createMode = 0600; // for a file O_CREAT makes
};

// An open regular file that passed the rules; the descriptor is blocking again.
struct CheckedFile {
    UniqueFd fd;
    struct stat st {};
};
CheckedFile OpenRegularFile(const std::filesystem::path& path, const FileRules& rules,
                            std::error_code& ec);
CheckedFile OpenRegularFileAt(int folderFd, const char* name, const FileRules& rules,
                              std::error_code& ec);

// The whole content of a regular file under the rules; `st` (when given) gets its stat. ENOENT
// for a missing file, a Refusal or errno otherwise.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                           const FileRules& rules, std::error_code& ec,
                                           struct stat* st = nullptr);

// Holds flock(2) on a descriptor it owns; closing the descriptor lets the lock go.
class FileLock {
public:
    FileLock() = default;
    // Locks `fd` (LOCK_EX or LOCK_SH). With a patience, gives up after it with
    // Refusal::LockTimedOut instead of waiting for another process without end.
    static FileLock Acquire(UniqueFd fd, int operation,
                            std::optional<std::chrono::milliseconds> patience, std::error_code& ec);
    bool held() const noexcept { return fd_.valid(); }
    int fd() const noexcept { return fd_.get(); }

private:
    explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// The file `path` names after following symbolic links, also a link whose target does not exist
// yet (so a write creates the target and keeps the link). A relative target is taken from the
// link's own folder. Refusal::TooManyLinks after 40 links.
std::filesystem::path ResolveLinks(const std::filesystem::path& path, std::error_code& ec);

struct ReplaceOptions {
    // The mode a new file gets (the umask applies). A file that is replaced keeps its mode and
    // owner (owner only as far as the system lets this user give files away).
    mode_t newFileMode = 0600;
    // Where the content is written first, in the file's folder; ".<name>.tmp" when empty. A
    // leftover of a killed writer is replaced, so the caller must be the only writer (a lock).
    std::filesystem::path tempPath;
    // fsync of the new file before the rename.
    bool sync = false;
    // false: the new file gets newFileMode and this user, and a symbolic link in its place is
    // replaced instead of written through (for files only we may own, where the old one may have
    // been planted).
    bool keepModeAndOwner = true;
};

// Replaces the file (the target of a symbolic link, see keepModeAndOwner) by one holding `content`, through a temporary
// file in the same folder and a rename, so a reader sees the old or the new content and a writer
// killed at any moment leaves one of them. A failure leaves the old file and no temporary file.
// What is in place must be a regular file (or nothing).
std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view content,
                            const ReplaceOptions& options = {});

// Takes `path` out of the way in a folder of ours: a file, link, FIFO or socket is removed; a
// folder (whose content may not be ours to remove) is renamed to a hidden name beside it.
std::error_code SetAside(const std::filesystem::path& path);

// Field 22 of /proc/<pid>/stat (clock ticks after boot); nullopt for no such process, or one
// that has ended and waits to be reaped. With the pid it names one process for good.
std::optional<std::uint64_t> ProcessStartTime(pid_t pid);
// A descriptor that names one process for as long as it is held (pidfd_open): a signal sent
// through it reaches that process or nobody, never a later one that got its pid.
UniqueFd OpenProcess(pid_t pid, std::error_code& ec);
// Sends `signal` through a process descriptor; ESRCH once that process has ended.
std::error_code SignalProcess(int processFd, int signal);

// The user a live process runs as (the owner of /proc/<pid>: its effective user).
std::optional<uid_t> ProcessUser(pid_t pid);

} // namespace zentrik::platform::posix

template <>
struct std::is_error_code_enum<zentrik::platform::posix::Refusal> : std::true_type {};
