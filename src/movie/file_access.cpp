#include "movie/file_access_p.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrik::movie {

UniqueFd::~UniqueFd()
{
    if (fd_ >= 0)
        ::close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

namespace {

std::string MiB(std::size_t bytes)
{
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB"
                               : std::to_string(bytes >> 10) + " KiB";
}

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, and some devices
// wait for a carrier. The type is judged on the descriptor afterwards.
UniqueFd OpenNonBlocking(const std::string& path, int extraFlags)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags);
    } while (fd < 0 && errno == EINTR);
    return UniqueFd(fd);
}

FileRead ReadOpened(const UniqueFd& fd, const std::string& path, std::size_t maxBytes)
{
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return {std::nullopt, "cannot read " + path};
    if (!S_ISREG(st.st_mode))
        return {std::nullopt, path + " is not a regular file"};
    if (static_cast<std::size_t>(st.st_size) > maxBytes)
        return {std::nullopt, path + " is larger than " + MiB(maxBytes)};
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char chunk[1 << 16];
    while (true) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {std::nullopt, "cannot read " + path};
        if (n == 0)
            break;
        // The file may have grown since fstat.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes)
            return {std::nullopt, path + " is larger than " + MiB(maxBytes)};
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return {std::move(bytes), {}};
}

std::optional<std::string> RealPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return std::nullopt;
    return std::string(real.get());
}

bool Inside(const std::string& canonicalFolder, const std::string& path)
{
    return path.size() > canonicalFolder.size() + 1
           && path.compare(0, canonicalFolder.size(), canonicalFolder) == 0
           && path[canonicalFolder.size()] == '/';
}

} // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes)
{
    UniqueFd fd = OpenNonBlocking(path, 0);
    if (!fd)
        return {std::nullopt, "cannot open " + path};
    return ReadOpened(fd, path, maxBytes);
}

std::optional<std::string> CanonicalResourceFolder(const std::string& folder)
{
    if (folder.empty() || folder[0] != '/')
        return std::nullopt;
    std::optional<std::string> real = RealPath(folder);
    if (!real || *real == "/")
        return std::nullopt;
    struct stat st {};
    if (::stat(real->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return real;
}

FileRead ReadInsideFolder(const std::string& canonicalFolder, const std::string& path,
                          std::size_t maxBytes)
{
    std::optional<std::string> real = RealPath(path);
    if (!real)
        return {std::nullopt, "cannot open " + path};
    // Checked before opening, so nothing outside is even opened ...
    if (!Inside(canonicalFolder, *real))
        return {std::nullopt, path + " lies outside " + canonicalFolder};
    UniqueFd fd = OpenNonBlocking(*real, O_NOFOLLOW);
    if (!fd)
        return {std::nullopt, "cannot open " + path};
    // ... and after, on the descriptor: a folder on the way may have been replaced by a link.
    char buf[PATH_MAX + 1];
    std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    ssize_t n = ::readlink(self.c_str(), buf, PATH_MAX);
    if (n <= 0 || !Inside(canonicalFolder, std::string(buf, static_cast<std::size_t>(n))))
        return {std::nullopt, path + " lies outside " + canonicalFolder};
    return ReadOpened(fd, path, maxBytes);
}

} // namespace zentrik::movie
