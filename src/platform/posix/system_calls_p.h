// The seam between the POSIX kit and the system: every call the kit makes goes through this table,
// so a test can make one call fail (EINTR, a short write, ENOSPC, a failing rename or close) and
// watch the kit's failure branch directly. Only the kit and its tests include this.
#pragma once

#include <cstddef>
#include <sys/stat.h>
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
