/*
 * Gives the kit its error codes and descriptor basics. Refusal values get an error category of
 * their own with readable messages, LastError wraps errno in the system category, and UniqueFd
 * owns one descriptor, closing it on reset and move assignment. Thin wrappers around open, read,
 * write, fsync, fstat and fchmod report failure as error codes instead of -1; every open adds
 * O_CLOEXEC, and the calls EINTR can cut short are retried.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <fcntl.h>

namespace zentrik::platform::posix {
namespace {

class RefusalCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "zentrik.posix"; }
    std::string message(int value) const override
    {
        switch (static_cast<Refusal>(value)) {
        case Refusal::NotRegular: return "not a regular file";
        case Refusal::NotOwned: return "belongs to another user";
        case Refusal::TooLarge: return "larger than allowed";
        case Refusal::LockTimedOut: return "locked by another process for too long";
        case Refusal::TooManyLinks: return "too many symbolic links";
        case Refusal::OutsideFolder: return "lies outside the folder";
        case Refusal::LinkedFolder: return "a folder on the way is a symbolic link";
        case Refusal::Replaced: return "was replaced since it was looked at";
        }
        // A value that is not one of the enumerators falls through the switch to this.
        return "refused";
    }
};

} // namespace

std::error_code make_error_code(Refusal refusal)
{
    static const RefusalCategory category;
    return {static_cast<int>(refusal), category};
}

std::error_code LastError() noexcept
{
    return {errno, std::system_category()};
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // Moving onto itself is left alone; otherwise the old descriptor is closed and the other's
    // taken over.
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release() noexcept
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd) noexcept
{
    // Resetting to the descriptor already held does not close it.
    if (fd_ >= 0 && fd_ != fd)
        (void)Sys().close(fd_);
    fd_ = fd;
}

std::error_code UniqueFd::close() noexcept
{
    const int fd = release();
    // The descriptor is released before close, so it is never closed twice; EINTR counts as
    // closed.
    if (fd < 0 || Sys().close(fd) == 0 || errno == EINTR)
        return {};
    return LastError();
}

UniqueFd Open(const std::filesystem::path& path, int flags, mode_t mode, std::error_code& ec)
{
    const int fd =
        RetryOnInterrupt([&] { return Sys().open(path.c_str(), flags | O_CLOEXEC, mode); });
    ec = fd < 0 ? LastError() : std::error_code();
    return UniqueFd(fd);
}

UniqueFd OpenAt(int folderFd, const char* name, int flags, mode_t mode, std::error_code& ec)
{
    const int fd =
        RetryOnInterrupt([&] { return Sys().openat(folderFd, name, flags | O_CLOEXEC, mode); });
    ec = fd < 0 ? LastError() : std::error_code();
    return UniqueFd(fd);
}

// Reads to end of file. On an error or when the limit is passed, out is emptied, so a caller never
// sees part of a file.
std::error_code ReadAll(int fd, std::string& out, std::size_t limit)
{
    out.clear();
    char buffer[16384];
    for (;;) {
        const ssize_t n = RetryOnInterrupt([&] { return Sys().read(fd, buffer, sizeof buffer); });
        if (n < 0) {
            const std::error_code ec = LastError();
            out.clear();
            return ec;
        }
        if (n == 0)
            return {};
        // Checked before appending, so out never exceeds the limit: with a limit of 20000, reads
        // of 16384 and then 8000 make 24384 and end in TooLarge.
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            out.clear();
            return Refusal::TooLarge;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

std::error_code WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n =
            RetryOnInterrupt([&] { return Sys().write(fd, data.data(), data.size()); });
        if (n < 0)
            return LastError();
        // A write of no bytes would loop for ever on data that is left; it is reported as
        // io_error.
        if (n == 0)
            return std::make_error_code(std::errc::io_error);
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::error_code Fsync(int fd)
{
    return RetryOnInterrupt([&] { return Sys().fsync(fd); }) == 0 ? std::error_code() : LastError();
}

std::error_code Fstat(int fd, struct stat& st)
{
    return Sys().fstat(fd, &st) == 0 ? std::error_code() : LastError();
}

std::error_code Fchmod(int fd, mode_t mode)
{
    return Sys().fchmod(fd, mode) == 0 ? std::error_code() : LastError();
}

} // namespace zentrik::platform::posix
