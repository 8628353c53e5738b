// The seam between the POSIX kit and the system: every call the kit makes goes through this table,
// so a test can make one call fail (EINTR, a short write, ENOSPC, a failing rename or close) and
// watch the kit's failure branch directly. Only the kit and its tests include this.
#pragma once

#include <csignal>
#include <cstddef>
#include <dirent.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <sys/types.h>

namespace zentrik::platform::posix {

struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int folderFd, const char* name, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, std::size_t size);
    ssize_t (*write)(int fd, const void* buffer, std::size_t size);
    int (*close)(int fd);
    int (*fstat)(int fd, struct stat* st);
    int (*lstat)(const char* path, struct stat* st);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t uid, gid_t gid);
    int (*fsync)(int fd);
    int (*flock)(int fd, int operation);
    int (*fcntl)(int fd, int command, int argument);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    ssize_t (*readlink)(const char* path, char* buffer, std::size_t size);
    int (*stat)(const char* path, struct stat* st);
    int (*mkdir)(const char* path, mode_t mode);
    int (*chmod)(const char* path, mode_t mode);
    int (*faccessat)(int folderFd, const char* path, int mode, int flags);
    char* (*realpath)(const char* path, char* resolved);
    int (*gethostname)(char* name, std::size_t size);
    int (*eventfd)(unsigned initial, int flags);
    int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* previous);
    int (*socket)(int domain, int type, int protocol);
    int (*bind)(int fd, const sockaddr* address, socklen_t length);
    int (*listen)(int fd, int backlog);
    int (*connect)(int fd, const sockaddr* address, socklen_t length);
    int (*accept4)(int fd, sockaddr* address, socklen_t* length, int flags);
    int (*getsockopt)(int fd, int level, int name, void* value, socklen_t* length);
    ssize_t (*send)(int fd, const void* buffer, std::size_t size, int flags);
    ssize_t (*recv)(int fd, void* buffer, std::size_t size, int flags);
    int (*poll)(pollfd* fds, nfds_t count, int timeoutMs);
    int (*pidfd_open)(pid_t pid, unsigned flags);
    int (*pidfd_send_signal)(int processFd, int signal);
    // posix_spawn(3): 0 or the error number, as that function returns it.
    int (*posix_spawn)(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                       const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);
    pid_t (*waitpid)(pid_t pid, int* status, int options);
    pid_t (*getpid)();
    uid_t (*geteuid)();
    gid_t (*getegid)();
    uid_t (*getuid)();
    int (*fstatat)(int folderFd, const char* name, struct stat* st, int flags);
    int (*unlinkat)(int folderFd, const char* name, int flags);
    DIR* (*fdopendir)(int fd);
    dirent* (*readdir)(DIR* folder);
    int (*closedir)(DIR* folder);
    passwd* (*getpwuid)(uid_t uid);
    int (*timerfd_create)(int clockId, int flags);
    int (*timerfd_settime)(int fd, int flags, const itimerspec* value, itimerspec* old);
};

// The system's own calls.
const SystemCalls& RealSystemCalls();
// The table in use.
const SystemCalls& Sys();

// Puts `calls` in place for its lifetime (tests; not while other threads use the kit).
class ScopedSystemCalls {
public:
    explicit ScopedSystemCalls(const SystemCalls& calls);
    ~ScopedSystemCalls();
    ScopedSystemCalls(const ScopedSystemCalls&) = delete;
    ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

private:
    const SystemCalls* saved_;
};

} // namespace zentrik::platform::posix
