/*
 * Thin wrappers over system calls on paths that return failures as std::error_code: stat and
 * lstat, mkdir, unlink, access checks, realpath, the path behind a descriptor, the host name, and
 * the real user's home folder from the password database.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zentrik::platform::posix {
namespace {

std::error_code Result(int rc)
{
    return rc == 0 ? std::error_code() : LastError();
}

} // namespace

std::error_code Stat(const fs::path& path, struct stat& st)
{
    return Result(Sys().stat(path.c_str(), &st));
}

std::error_code Lstat(const fs::path& path, struct stat& st)
{
    return Result(Sys().lstat(path.c_str(), &st));
}

std::error_code MakeFolder(const fs::path& path, mode_t mode)
{
    return Result(Sys().mkdir(path.c_str(), mode));
}

std::error_code Unlink(const fs::path& path)
{
    // A missing file counts as removed, so removing it twice is no error.
    if (Sys().unlink(path.c_str()) == 0 || errno == ENOENT)
        return {};
    return LastError();
}

std::error_code CheckAccess(const fs::path& path, int mode)
{
    // AT_EACCESS judges by the effective user and group, unlike CheckExecutable below.
    return Result(Sys().faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS));
}

std::error_code CheckExecutable(const fs::path& path)
{
    struct stat st {};
    if (std::error_code ec = Stat(path, st))
        return ec;
    // Judged as access(2) judges it, by the real user.
    if (!S_ISREG(st.st_mode) || Sys().faccessat(AT_FDCWD, path.c_str(), X_OK, 0) != 0)
        return std::make_error_code(std::errc::permission_denied);
    return {};
}

std::optional<fs::path> RealPath(const fs::path& path, std::error_code& ec)
{
    // realpath with a null buffer allocates its result; the unique_ptr frees it with free.
    const std::unique_ptr<char, decltype(&std::free)> real(Sys().realpath(path.c_str(), nullptr),
                                                           &std::free);
    ec = real ? std::error_code() : LastError();
    if (!real)
        return std::nullopt;
    return fs::path(real.get());
}

std::optional<fs::path> PathOf(int fd, std::error_code& ec)
{
    char buffer[PATH_MAX + 1];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = Sys().readlink(self.c_str(), buffer, sizeof buffer);
    // readlink adds no terminator; a result that fills the whole buffer may have been cut short,
    // so it is refused.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
        ec = n < 0 ? LastError() : std::make_error_code(std::errc::filename_too_long);
        return std::nullopt;
    }
    ec.clear();
    return fs::path(std::string(buffer, static_cast<std::size_t>(n)));
}

std::optional<std::string> HostName()
{
    char name[256] = {};
    // The buffer starts zeroed and one byte is kept back, so the name stays terminated even if
    // gethostname cuts it short.
    if (Sys().gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return std::nullopt;
    return std::string(name);
}

std::optional<fs::path> UserHomeFolder()
{
    // Looked up for the real user in the password database, not from $HOME; only an absolute home
    // is accepted.
    const passwd* pw = Sys().getpwuid(Sys().getuid());
    if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/')
        return std::nullopt;
    return fs::path(pw->pw_dir);
}

} // namespace zentrik::platform::posix
