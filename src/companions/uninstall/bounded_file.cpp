#include "companions/uninstall/bounded_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrik::companions {

std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& file,
                                                std::size_t maxBytes)
{
    // O_NONBLOCK: opening a FIFO must not hang; the type is checked right after.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || static_cast<std::size_t>(st.st_size) > maxBytes)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        // The file may grow while it is read: the limit holds for what is read.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes)
            return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace zentrik::companions
