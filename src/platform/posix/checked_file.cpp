/*
 * Opens a file and hands it out only when fstat on the opened descriptor shows a regular file,
 * owned by the effective user when the rules ask it, and no larger than the rules allow. The
 * checks look at the descriptor, so what was checked is what gets read. OpenRegularFileInside also
 * requires both the file's real path and the path of the opened descriptor to lie below a real
 * folder. ReadChecked and ReadRegularFile then read with the same byte limit.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace zentrik::platform::posix {
namespace {

int OpenFlags(const FileRules& rules)
{
    // O_NONBLOCK: opening a FIFO without a writer, or a device, would otherwise wait in open().
    return rules.ExtraFlags | O_NONBLOCK | O_NOCTTY | (rules.FollowLinks ? 0 : O_NOFOLLOW);
}

// On a refusal the result keeps st filled but holds no descriptor, and ec says why; a failed open
// returns at once with the open's error still in ec.
CheckedFile Check(UniqueFd fd, const FileRules& rules, std::error_code& ec)
{
    CheckedFile file;
    if (!fd)
        return file;
    if ((ec = Fstat(fd.get(), file.st)))
        return file;
    if (!S_ISREG(file.st.st_mode))
        ec = Refusal::NotRegular;
    else if (rules.OwnedBySelf && file.st.st_uid != EffectiveUser())
        ec = Refusal::NotOwned;
    else if (static_cast<std::uintmax_t>(file.st.st_size) > rules.MaxBytes)
        ec = Refusal::TooLarge;
    else
        ec = SetBlocking(fd.get(), true);
    if (!ec)
        file.fd = std::move(fd);
    return file;
}

} // namespace

CheckedFile OpenRegularFile(const std::filesystem::path& path, const FileRules& rules,
                            std::error_code& ec)
{
    UniqueFd fd = Open(path, OpenFlags(rules), rules.CreateMode, ec);
    return Check(std::move(fd), rules, ec);
}

CheckedFile OpenRegularFileAt(int folderFd, const char* name, const FileRules& rules,
                              std::error_code& ec)
{
    UniqueFd fd = OpenAt(folderFd, name, OpenFlags(rules), rules.CreateMode, ec);
    return Check(std::move(fd), rules, ec);
}

namespace {

// `path` names something inside `folder` (not the folder itself); both are real paths.
bool Inside(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    const std::string& f = folder.native();
    const std::string& p = path.native();
    // For folder "/a/b": "/a/b/x" passes; "/a/bc" fails on the '/' test; "/a/b/" and "/a/b" fail
    // on length.
    return p.size() > f.size() + 1 && p.compare(0, f.size(), f) == 0 && p[f.size()] == '/';
}

} // namespace

CheckedFile OpenRegularFileInside(const std::filesystem::path& realFolder,
                                  const std::filesystem::path& path, const FileRules& rules,
                                  std::error_code& ec)
{
    const std::optional<std::filesystem::path> real = RealPath(path, ec);
    if (!real)
        return {};
    if (!Inside(realFolder, *real)) {
        ec = Refusal::OutsideFolder;
        return {};
    }
    // The real path holds no links, so a link found there at open time means something changed in
    // between, and O_NOFOLLOW refuses it.
    FileRules noLink = rules;
    noLink.FollowLinks = false;
    CheckedFile file = OpenRegularFile(*real, noLink, ec);
    if (!file.fd)
        return file;
    // The path behind the descriptor catches a swap made between RealPath and the open that puts
    // the file outside the folder.
    const std::optional<std::filesystem::path> opened = PathOf(file.fd.get(), ec);
    if (!opened || !Inside(realFolder, *opened)) {
        // A failed PathOf keeps its own error; a path outside the folder, or no path with no
        // error, becomes OutsideFolder.
        if (opened || !ec)
            ec = Refusal::OutsideFolder;
        return {};
    }
    return file;
}

std::optional<std::string> ReadChecked(const CheckedFile& file, const FileRules& rules,
                                       std::error_code& ec)
{
    std::string content;
    // The size was checked, but a file can grow while it is read: the limit holds here too.
    if ((ec = ReadAll(file.fd.get(), content, rules.MaxBytes)))
        return std::nullopt;
    return content;
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                           const FileRules& rules, std::error_code& ec,
                                           struct stat* st)
{
    CheckedFile file = OpenRegularFile(path, rules, ec);
    if (!file.fd)
        return std::nullopt;
    std::optional<std::string> content = ReadChecked(file, rules, ec);
    if (content && st != nullptr)
        *st = file.st;
    return content;
}

} // namespace zentrik::platform::posix
