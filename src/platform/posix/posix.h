// The POSIX kit: file descriptors owned by one RAII class, every call retried on EINTR in one
// place, bounded reads of files another user may have put in place (also confined to a folder),
// file locks that give up after a while, whole-file replacement by rename, folders worked in
// through descriptors without following links, local sockets, event counters and signals turned
// into descriptors, starting programs, and what /proc says about a process. It is the one place of the product that calls the system, and it needs no Qt.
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
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <system_error>
#include <vector>

namespace zentrik::platform::posix {

// Why the kit refused a file or a lock although no system call failed.
enum class Refusal {
    NotRegular = 1, // a folder, FIFO, device, socket or link where a regular file belongs
    NotOwned,       // belongs to another user
    TooLarge,       // larger than the caller's limit
    LockTimedOut,   // another process held the lock for longer than the caller would wait
    TooManyLinks,   // a chain of symbolic links too long to follow
    OutsideFolder,  // leads outside the folder it was confined to
    LinkedFolder,   // a symbolic link where a folder on the way belongs
    Replaced,       // no longer the file or folder that was looked at before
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

// stat(2) and lstat(2) of a path.
std::error_code Stat(const std::filesystem::path& path, struct stat& st);
std::error_code Lstat(const std::filesystem::path& path, struct stat& st);
// mkdir(2); EEXIST when something of that name is there already (not necessarily a folder).
std::error_code MakeFolder(const std::filesystem::path& path, mode_t mode);
// unlink(2); a name that is not there is no error.
std::error_code Unlink(const std::filesystem::path& path);
// Whether this process, as its effective user, may read, write or run (R_OK, W_OK, X_OK) `path`.
std::error_code CheckAccess(const std::filesystem::path& path, int mode);
// Nothing for a regular file this process may run (links followed; judged as access(2) does);
// ENOENT, ENOTDIR ... when there is none, EACCES for a folder or another kind of file, or one
// without the right.
std::error_code CheckExecutable(const std::filesystem::path& path);
// The path with every symbolic link, "." and ".." resolved (realpath(3)); the file must exist.
std::optional<std::filesystem::path> RealPath(const std::filesystem::path& path,
                                              std::error_code& ec);
// The path an open descriptor leads to now, as the kernel names it (/proc/self/fd).
std::optional<std::filesystem::path> PathOf(int fd, std::error_code& ec);
// This machine's name (gethostname).
std::optional<std::string> HostName();
// The home folder the user database gives the user who started this process (an absolute path).
std::optional<std::filesystem::path> UserHomeFolder();

// Folders worked in through descriptors. A name is looked up in the folder the descriptor holds
// and a symbolic link is never followed, neither in a folder on the way nor in the last part, so
// whatever is renamed or swapped for a link around that folder, nothing outside it is reached.

// The folder `path` itself (links in the folders above it are followed, not in its last part).
UniqueFd OpenFolder(const std::filesystem::path& path, std::error_code& ec);
// The folder `name` (one part: no "/", not "." or "..") inside `folderFd`. Refusal::LinkedFolder
// for a symbolic link by that name, ENOTDIR for another kind of file, EINVAL for a bad name.
UniqueFd OpenFolderAt(int folderFd, const char* name, std::error_code& ec);
// The folder `relative` below `folderFd`, opened one part at a time as OpenFolderAt does; an
// empty path opens `folderFd`'s folder anew. Refusal::OutsideFolder for an absolute path or a
// ".." part.
UniqueFd OpenFolderBelow(int folderFd, const std::filesystem::path& relative, std::error_code& ec);
// The names in the folder (not "." and ".."), in the order the file system keeps them.
std::optional<std::vector<std::string>> ListFolder(int folderFd, std::error_code& ec);
// lstat(2) of `name` in `folderFd`: a link is described, not what it leads to.
std::error_code StatAt(int folderFd, const char* name, struct stat& st);
// Removes the name `name` from `folderFd`: a file, or a link itself (never what it leads to);
// with `folder` only an empty folder (ENOTEMPTY else, ENOTDIR for anything else). ENOENT when
// nothing by that name is there.
std::error_code RemoveAt(int folderFd, const char* name, bool folder);
// StatAt and RemoveAt of the file `relative` below `folderFd`, its folders opened as
// OpenFolderBelow does.
std::error_code StatBelow(int folderFd, const std::filesystem::path& relative, struct stat& st);
std::error_code RemoveBelow(int folderFd, const std::filesystem::path& relative, bool folder);

// How a file another program may have placed is opened: never blocking in open() (a FIFO or a
// device never holds the caller), and checked on the opened descriptor, so nothing can be
// swapped in between the check and the use.
struct FileRules {
    std::size_t MaxBytes = 1 << 20;
    bool FollowLinks = true;  // false: a symbolic link itself is refused (ELOOP)
    bool OwnedBySelf = false; // true: only a file of this process's effective user
    int ExtraFlags = 0;       // O_RDWR to be able to lock it, O_CREAT ...
    mode_t CreateMode = 0600; // for a file O_CREAT makes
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

// `path` opened under the rules (links are never followed in its last part) only when it lies
// inside `realFolder` (a path RealPath gave) once every link and ".." is resolved; checked before
// opening, so nothing outside is even opened, and again on the opened descriptor, so a folder on
// the way that is swapped for a link in between cannot lead outside. Refusal::OutsideFolder else.
CheckedFile OpenRegularFileInside(const std::filesystem::path& realFolder,
                                  const std::filesystem::path& path, const FileRules& rules,
                                  std::error_code& ec);

// The whole content of a regular file under the rules; `st` (when given) gets its stat. ENOENT
// for a missing file, a Refusal or errno otherwise.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                           const FileRules& rules, std::error_code& ec,
                                           struct stat* st = nullptr);
// Reads to the end what an opened CheckedFile holds, within the rules' limit (a file can grow
// while it is read).
std::optional<std::string> ReadChecked(const CheckedFile& file, const FileRules& rules,
                                       std::error_code& ec);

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
    mode_t NewFileMode = 0600;
    // Where the content is written first, in the file's folder; ".<name>.tmp" when empty. A
    // leftover of a killed writer is replaced, so the caller must be the only writer (a lock).
    std::filesystem::path TempPath;
    // fsync of the new file before the rename.
    bool Sync = false;
    // false: the new file gets newFileMode and this user, and a symbolic link, FIFO, socket or
    // device in its place is replaced instead of written through or refused (for files only we
    // may own, where whatever is in place may have been planted). A folder is refused either way.
    bool KeepModeAndOwner = true;
};

// Replaces the file (the target of a symbolic link, see keepModeAndOwner) by one holding
// `content`, through a temporary file in the same folder and a rename, so a reader sees the old
// or the new content and a writer killed at any moment leaves one of them. A failure leaves the
// old file and no temporary file. What is in place must be a regular file or nothing (but see
// keepModeAndOwner).
std::error_code ReplaceFile(const std::filesystem::path& path, std::string_view content,
                            const ReplaceOptions& options = {});

// Takes `path` out of the way in a folder of ours: a file, link, FIFO or socket is removed; a
// folder (whose content may not be ours to remove) is renamed to a hidden name beside it.
std::error_code SetAside(const std::filesystem::path& path);

// This process, and the user whose rights it has (its effective user).
pid_t CurrentProcess() noexcept;
uid_t EffectiveUser() noexcept;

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

// Starts `program` with `args` (args[0] included) in `folder` (the caller's when empty), without a
// shell: stdin from /dev/null, no descriptor inherited beyond stdout and stderr, default signal
// handling and an empty signal mask, in a session of its own (it outlives us and does not share
// our terminal's signals). The child is the caller's to reap (WaitForExit). Its pid, or the errno
// of the failure (ENOEXEC for a file that is not a program).
pid_t Spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::filesystem::path& folder, std::error_code& ec);
// Waits until the child `pid` has ended and reaps it; its wait status, nothing for no such child.
std::optional<int> WaitForExit(pid_t pid);

// A counter the kernel keeps (eventfd): its descriptor is readable while the count is above zero,
// so an event loop can wait for it. Add is async-signal-safe and may be called from any thread.
class EventCounter {
public:
    EventCounter() = default;
    static EventCounter Create(std::error_code& ec);
    bool valid() const noexcept { return fd_.valid(); }
    int fd() const noexcept { return fd_.get(); }
    // Counts up (a count that would pass its maximum is left as it is: still readable).
    void Add(std::uint64_t count = 1) const noexcept;
    // The count so far, set back to 0; 0 when nothing was counted.
    std::uint64_t Take() const noexcept;

private:
    friend class SignalWatch; // keeps its counters for the life of the process
    explicit EventCounter(UniqueFd fd) : fd_(std::move(fd)) {}
    UniqueFd fd_;
};

// A signal turned into a readable descriptor, so that it is handled by an event loop instead of
// in a signal handler: the handler only counts up (async-signal-safe), and Take() says how many
// came. One watch per signal at a time (EBUSY for a second). The handling the signal had before
// comes back when the watch goes.
class SignalWatch {
public:
    SignalWatch() = default;
    static SignalWatch Start(int signal, std::error_code& ec);
    SignalWatch(SignalWatch&& other) noexcept;
    SignalWatch& operator=(SignalWatch&& other) noexcept;
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;
    ~SignalWatch();

    bool active() const noexcept { return signal_ != 0; }
    int fd() const noexcept;
    // How many times the signal came since the last Take (0 when it did not).
    std::uint64_t Take() const noexcept;

private:
    void Stop() noexcept;
    int signal_ = 0;
    struct sigaction previous_ {};
};

// A timer on the real-time clock (timerfd): it ends at a wall time, and it ends early, telling
// so, when the clock is set or the machine resumes from sleep, so a waiter can read the time
// anew instead of waking at a moment that no longer means what it did. A counter (Wake) ends a
// wait from another thread; a wake that comes before the wait ends the next one.
class WallTimer {
public:
    enum class End { None, Reached, ClockSet, Woken };

    WallTimer() = default;
    static WallTimer Create(std::error_code& ec);
    bool valid() const noexcept { return timer_.valid(); }
    // Readable once the timer ended or the clock was set: for an event loop.
    int fd() const noexcept { return timer_.get(); }
    // Arms the timer for `at`, replacing any earlier time; a time already past ends it at once.
    std::error_code ArmAt(std::chrono::system_clock::time_point at) const;
    // Arms it for the next whole multiple of `every` on the real-time clock.
    std::error_code ArmForNext(std::chrono::milliseconds every) const;
    // What ended the timer since it was armed, without waiting: Reached, ClockSet, or None.
    End Take() const;
    // Waits until the timer ends, the clock is set, or Wake is called.
    End Wait() const;
    // Ends the wait under way, or the next one; from any thread.
    void Wake() const noexcept { wake_.Add(); }

private:
    UniqueFd timer_;
    EventCounter wake_;
};

// Local stream sockets (AF_UNIX), made non-blocking and close-on-exec.

// The process at the other end of a connected socket, as the kernel saw it connect.
struct Peer {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};
// A socket listening at `path` with the file's mode set to `mode`: what was at `path` before is
// removed, and on a failure nothing is left there. ENAMETOOLONG for a path too long for a socket.
UniqueFd ListenLocal(const std::filesystem::path& path, mode_t mode, std::error_code& ec);
// Connected to the socket at `path`. A listener whose queue of connections is full is waited for
// (tried again every 2 ms) until `patience` has passed, then EAGAIN.
UniqueFd ConnectLocal(const std::filesystem::path& path, std::chrono::milliseconds patience,
                      std::error_code& ec);
// The next connection waiting at a listening socket; EAGAIN when none waits.
UniqueFd Accept(int listenFd, std::error_code& ec);
std::optional<Peer> PeerOf(int socketFd, std::error_code& ec);
// Makes calls on `fd` wait (clears O_NONBLOCK) or return at once (sets it).
std::error_code SetBlocking(int fd, bool blocking);
// One send(2) that never waits for room (EAGAIN then) and never raises SIGPIPE (EPIPE instead).
std::size_t Send(int fd, std::string_view data, std::error_code& ec);
// One recv(2), which waits only when the socket is blocking; 0 bytes without an error is the
// peer's end of the connection.
std::size_t Receive(int fd, char* buffer, std::size_t size, std::error_code& ec);
enum class Readiness { Readable, Writable };
// Waits until `fd` is readable or writable or `deadline` has passed (the steady clock's maximum:
// no end); false when it did not become ready in time.
bool WaitReady(int fd, Readiness readiness, std::chrono::steady_clock::time_point deadline);

} // namespace zentrik::platform::posix

template <>
struct std::is_error_code_enum<zentrik::platform::posix::Refusal> : std::true_type {};
