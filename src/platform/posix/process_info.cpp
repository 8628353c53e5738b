/*
 * Answers questions about processes. Its own pid and effective user come from the Sys() table, a
 * process's start time and owner are read from /proc, and a pidfd carries signals to one process.
 * ProcessStartTime and OpenProcess are two separate ways to pin one process. No call keeps state
 * between calls.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace zentrik::platform::posix {

pid_t CurrentProcess() noexcept
{
    return Sys().getpid();
}

uid_t EffectiveUser() noexcept
{
    return Sys().geteuid();
}

std::optional<std::uint64_t> ProcessStartTime(pid_t pid)
{
    // A pid of 0 or below names no single process, so nothing is looked up.
    if (pid <= 0)
        return std::nullopt;
    std::error_code ec;
    UniqueFd fd = Open("/proc/" + std::to_string(pid) + "/stat", O_RDONLY, 0, ec);
    if (!fd)
        return std::nullopt;
    char buffer[1024];
    // A single read of at most 1024 bytes; the parsing below sees only what that read returned.
    const ssize_t n = RetryOnInterrupt([&] { return Sys().read(fd.get(), buffer, sizeof buffer); });
    if (n <= 0)
        return std::nullopt;
    std::string_view stat(buffer, static_cast<std::size_t>(n));
    // The command name in parentheses may hold blanks and parentheses; the fields resume after
    // the last ')'.
    const std::size_t close = stat.rfind(')');
    // close + 2 skips ") " to the state letter, and the check makes sure that letter exists; for
    // example "12 (a b) S 1 ..." leaves "S 1 ...".
    if (close == std::string_view::npos || close + 2 >= stat.size())
        return std::nullopt;
    stat.remove_prefix(close + 2);
    // Z (ended, waiting to be reaped) and X (dead) count as no process.
    if (stat.front() == 'Z' || stat.front() == 'X')
        return std::nullopt;
    // The state is field 3, the start time field 22.
    for (int field = 3; field < 22; ++field) {
        // Each pass drops one field and the blank after it; the 19 passes move from field 3 to
        // field 22.
        const std::size_t space = stat.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        stat.remove_prefix(space + 1);
    }
    std::uint64_t start = 0;
    const auto [end, error] = std::from_chars(stat.data(), stat.data() + stat.size(), start);
    // A start time of 0 is treated as unreadable, so a returned value is never 0.
    if (error != std::errc() || end == stat.data() || start == 0)
        return std::nullopt;
    return start;
}

UniqueFd OpenProcess(pid_t pid, std::error_code& ec)
{
    if (pid <= 0) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    // On failure fd is -1, so the returned UniqueFd tests false and ec carries errno.
    const int fd = Sys().pidfd_open(pid, 0);
    ec = fd < 0 ? LastError() : std::error_code();
    return UniqueFd(fd);
}

std::error_code SignalProcess(int processFd, int signal)
{
    return Sys().pidfd_send_signal(processFd, signal) == 0 ? std::error_code() : LastError();
}

std::optional<uid_t> ProcessUser(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    std::error_code ec;
    // The stat is taken on the opened descriptor, so the owner read is that of the folder actually
    // opened; O_DIRECTORY refuses anything but a folder.
    UniqueFd fd = Open("/proc/" + std::to_string(pid), O_RDONLY | O_DIRECTORY, 0, ec);
    struct stat st {};
    if (!fd || Fstat(fd.get(), st))
        return std::nullopt;
    return st.st_uid;
}

} // namespace zentrik::platform::posix
