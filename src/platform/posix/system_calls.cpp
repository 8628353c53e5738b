#include "platform/posix/system_calls_p.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zentrik::platform::posix {
namespace {

const SystemCalls kReal = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int folderFd, const char* name, int flags, mode_t mode) {
        return ::openat(folderFd, name, flags, mode);
    },
    [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); },
    [](int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); },
    [](int fd) { return ::close(fd); },
    [](int fd, struct stat* st) { return ::fstat(fd, st); },
    [](const char* path, struct stat* st) { return ::lstat(path, st); },
    [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    [](int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); },
    [](int fd) { return ::fsync(fd); },
    [](int fd, int operation) { return ::flock(fd, operation); },
    [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); },
    [](const char* from, const char* to) { return ::rename(from, to); },
    [](const char* path) { return ::unlink(path); },
    [](const char* path, char* buffer, std::size_t size) { return ::readlink(path, buffer, size); },
};

const SystemCalls* gCalls = &kReal;

} // namespace

const SystemCalls& RealSystemCalls()
{
    return kReal;
}

const SystemCalls& Sys()
{
    return *gCalls;
}

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls) : saved_(gCalls)
{
    gCalls = &calls;
}

ScopedSystemCalls::~ScopedSystemCalls()
{
    gCalls = saved_;
}

} // namespace zentrik::platform::posix
