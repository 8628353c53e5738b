/*
 * Fills the SystemCalls table with lambdas that forward each entry to the system function of the
 * same name, and keeps a pointer to the table in use. Sys() returns whatever that pointer names.
 * ScopedSystemCalls puts a caller's table in place in its constructor and puts the previous
 * pointer back in its destructor. The header allows that swap only while no other thread uses the
 * kit.
 */
#include "platform/posix/system_calls_p.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentrik::platform::posix {
namespace {

// The initializers are positional, so their order must match the field order of SystemCalls
// exactly. Several fields share a signature (mkdir and chmod, lstat and stat, close and fsync,
// getuid and geteuid), so swapping two of those entries would still compile and silently call the
// wrong function.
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
    [](const char* path, struct stat* st) { return ::stat(path, st); },
    [](const char* path, mode_t mode) { return ::mkdir(path, mode); },
    [](const char* path, mode_t mode) { return ::chmod(path, mode); },
    [](int folderFd, const char* path, int mode, int flags) {
        return ::faccessat(folderFd, path, mode, flags);
    },
    [](const char* path, char* resolved) { return ::realpath(path, resolved); },
    [](char* name, std::size_t size) { return ::gethostname(name, size); },
    [](unsigned initial, int flags) { return ::eventfd(initial, flags); },
    [](int signal, const struct sigaction* action, struct sigaction* previous) {
        return ::sigaction(signal, action, previous);
    },
    [](int domain, int type, int protocol) { return ::socket(domain, type, protocol); },
    [](int fd, const sockaddr* address, socklen_t length) { return ::bind(fd, address, length); },
    [](int fd, int backlog) { return ::listen(fd, backlog); },
    [](int fd, const sockaddr* address, socklen_t length) {
        return ::connect(fd, address, length);
    },
    [](int fd, sockaddr* address, socklen_t* length, int flags) {
        return ::accept4(fd, address, length, flags);
    },
    [](int fd, int level, int name, void* value, socklen_t* length) {
        return ::getsockopt(fd, level, name, value, length);
    },
    [](int fd, const void* buffer, std::size_t size, int flags) {
        return ::send(fd, buffer, size, flags);
    },
    [](int fd, void* buffer, std::size_t size, int flags) {
        return ::recv(fd, buffer, size, flags);
    },
    [](pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); },
    [](pid_t pid, unsigned flags) {
        // Called through syscall(2) by number; the long result is narrowed to int, which is enough
        // for a descriptor or -1 with errno set.
        return static_cast<int>(::syscall(SYS_pidfd_open, pid, flags));
    },
    [](int processFd, int signal) {
        // A null siginfo and zero flags make this deliver the signal the way kill(2) would, to the
        // process the descriptor refers to.
        return static_cast<int>(::syscall(SYS_pidfd_send_signal, processFd, signal, nullptr, 0));
    },
    [](pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
       const posix_spawnattr_t* attributes, char* const argv[],
       char* const envp[]) { return ::posix_spawn(pid, path, actions, attributes, argv, envp); },
    [](pid_t pid, int* status, int options) { return ::waitpid(pid, status, options); },
    [] { return ::getpid(); },
    [] { return ::geteuid(); },
    [] { return ::getegid(); },
    [] { return ::getuid(); },
    [](int folderFd, const char* name, struct stat* st, int flags) {
        return ::fstatat(folderFd, name, st, flags);
    },
    [](int folderFd, const char* name, int flags) { return ::unlinkat(folderFd, name, flags); },
    [](int fd) { return ::fdopendir(fd); },
    [](DIR* folder) { return ::readdir(folder); },
    [](DIR* folder) { return ::closedir(folder); },
    [](uid_t uid) { return ::getpwuid(uid); },
    [](int clockId, int flags) { return ::timerfd_create(clockId, flags); },
    [](int fd, int flags, const itimerspec* value, itimerspec* old) {
        return ::timerfd_settime(fd, flags, value, old);
    },
};

// Starts at the real table, so Sys() works with no override in place; it is only ever assigned
// addresses taken from references or its own earlier value, so it is never null.
const SystemCalls* gCalls = &kReal;

} // namespace

const SystemCalls& RealSystemCalls()
{
    // Returns kReal whatever is in place, so a test can copy it and replace a single entry.
    return kReal;
}

const SystemCalls& Sys()
{
    // The reference names the table in place at this moment, so code that keeps it past a
    // ScopedSystemCalls change goes on using the old table.
    return *gCalls;
}

// saved_ may itself be another override, so nested scopes each put back the table that was in
// place when they were created.
ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls) : saved_(gCalls)
{
    gCalls = &calls;
}

ScopedSystemCalls::~ScopedSystemCalls()
{
    // Puts back exactly the pointer seen at construction, so scopes must end in reverse order of
    // creation for the real table to return.
    gCalls = saved_;
}

} // namespace zentrik::platform::posix
