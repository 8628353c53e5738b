#include "companions/chimer/chime_lock.h"

#include "companions/companion_log.h"
#include "platform/log.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>

namespace zentrik::companions {
namespace {

namespace posix = platform::posix;
using Clock = std::chrono::system_clock;

constexpr int kAttempts = 3;

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISREG(mode))
        return "a file we cannot use";
    return "a device";
}

// Seconds between the file's last change and now, either way: a wall clock set back must not
// make a stuck holder look fresh for as long as it was set back.
long long AgeSeconds(const struct stat& st)
{
    const long long now =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    const long long age = now - static_cast<long long>(st.st_mtim.tv_sec);
    return age < 0 ? -age : age;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

ChimeLock ChimeLock::Take(const std::filesystem::path& file, std::chrono::seconds staleAfter)
{
    posix::FileRules rules;
    rules.MaxBytes = 4096;
    rules.FollowLinks = false;
    rules.OwnedBySelf = true;
    rules.ExtraFlags = O_RDWR | O_CREAT;
    rules.CreateMode = 0600;

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::error_code ec;
        posix::CheckedFile opened = posix::OpenRegularFile(file, rules, ec);
        if (!opened.fd) {
            struct stat st {};
            if (posix::Lstat(file, st))
                break; // nothing there, and none could be made: the folder is the trouble
            qCWarning(log::companion, "%s stands where the chime lock belongs (%s): set aside",
                      KindOf(st.st_mode), file.c_str());
            if (const std::error_code aside = posix::SetAside(file)) {
                qCWarning(log::companion, "cannot set aside %s: %s", file.c_str(),
                          aside.message().c_str());
                break;
            }
            continue;
        }

        const struct stat st = opened.st;
        posix::FileLock lock = posix::FileLock::Acquire(std::move(opened.fd), LOCK_EX,
                                                        std::chrono::milliseconds(0), ec);
        if (lock.held()) {
            // The file's time says when the lock was taken: what the next chime judges a holder
            // by. Fixed width, so an earlier holder's longer text leaves nothing behind.
            char mark[24];
            std::snprintf(mark, sizeof mark, "%10d\n", static_cast<int>(posix::CurrentProcess()));
            if (const std::error_code written = posix::WriteAll(lock.fd(), mark))
                qCWarning(log::companion, "cannot mark the chime lock %s: %s", file.c_str(),
                          written.message().c_str());
            return ChimeLock(State::Held, std::move(lock));
        }
        if (ec != posix::Refusal::LockTimedOut) {
            qCWarning(log::companion, "cannot lock %s: %s", file.c_str(), ec.message().c_str());
            break;
        }
        const long long age = AgeSeconds(st);
        if (age <= staleAfter.count())
            return ChimeLock(State::Busy, {});
        // The holder has outlived every chime's deadline: it is stopped or stuck where even its
        // own deadline cannot end it. It keeps its lock on a file that is no longer the lock.
        qCWarning(log::companion,
                  "the chime lock %s has been held for %lld s by a chime that should have ended; "
                  "taking it over",
                  file.c_str(), age);
        struct stat now {};
        if (!posix::Lstat(file, now) && SameFile(now, st)) {
            if (const std::error_code removed = posix::Unlink(file)) {
                qCWarning(log::companion, "cannot remove %s: %s", file.c_str(),
                          removed.message().c_str());
                break;
            }
        }
    }
    qCWarning(log::companion, "cannot take the chime lock %s; chiming unguarded", file.c_str());
    return ChimeLock(State::Unguarded, {});
}

} // namespace zentrik::companions
