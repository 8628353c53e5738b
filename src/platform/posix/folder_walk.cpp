/*
 * Walks folders by descriptor rather than by path string: each step opens one name below a folder
 * already open, with O_NOFOLLOW and O_DIRECTORY, so a link or a non-folder on the way stops the
 * walk instead of leading elsewhere. OpenFolderBelow chains OpenFolderAt one part at a time;
 * StatBelow and RemoveBelow reach the parent that way and then act on the last name with the *at
 * calls; ListFolder reads names from a fresh descriptor. A "..", an absolute path or a link is
 * refused as OutsideFolder or LinkedFolder; other bad names are invalid_argument.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>

namespace fs = std::filesystem;

namespace zentrik::platform::posix {
namespace {

// O_DIRECTORY refuses anything else before open() could wait on it (a FIFO, a device).
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

// One name only: not empty, no '/', neither "." nor "..".
bool IsOnePart(const char* name)
{
    return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0
           && std::strcmp(name, "..") != 0;
}

std::error_code Result(int rc)
{
    return rc == 0 ? std::error_code() : LastError();
}

struct FolderCloser {
    void operator()(DIR* folder) const { (void)Sys().closedir(folder); }
};

// The folder of `relative` and its last part, or the error that stopped the way there.
UniqueFd OpenParent(int folderFd, const fs::path& relative, std::string& name, std::error_code& ec)
{
    name = relative.filename().string();
    // "a/b/" has an empty last part and "a/.." has ".."; "/" is empty and absolute, so it counts
    // as outside the folder.
    if (name.empty() || name == "." || name == "..") {
        ec = relative.is_absolute() || name == ".."
                 ? std::error_code(Refusal::OutsideFolder)
                 : std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    // For a bare "x" the parent part is empty, and the walk yields a fresh descriptor of folderFd
    // itself.
    return OpenFolderBelow(folderFd, relative.parent_path(), ec);
}

} // namespace

UniqueFd OpenFolder(const fs::path& path, std::error_code& ec)
{
    UniqueFd fd = Open(path, kFolderFlags, 0, ec);
    // With O_NOFOLLOW a link at the end fails with ENOTDIR or ELOOP; lstat tells a link apart from
    // a file, and when lstat fails the open's error stays.
    if (!fd
        && (ec == std::errc::not_a_directory || ec == std::errc::too_many_symbolic_link_levels)) {
        struct stat st {};
        if (!Lstat(path, st) && S_ISLNK(st.st_mode))
            ec = Refusal::LinkedFolder;
    }
    return fd;
}

UniqueFd OpenFolderAt(int folderFd, const char* name, std::error_code& ec)
{
    if (!IsOnePart(name)) {
        ec = std::strcmp(name, "..") == 0 ? std::error_code(Refusal::OutsideFolder)
                                          : std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    UniqueFd fd = OpenAt(folderFd, name, kFolderFlags, 0, ec);
    // O_NOFOLLOW with O_DIRECTORY says ENOTDIR for a link as for a file; which one it was tells
    // the caller more.
    if (!fd
        && (ec == std::errc::not_a_directory || ec == std::errc::too_many_symbolic_link_levels)) {
        struct stat st {};
        if (!StatAt(folderFd, name, st) && S_ISLNK(st.st_mode))
            ec = Refusal::LinkedFolder;
    }
    return fd;
}

UniqueFd OpenFolderBelow(int folderFd, const fs::path& relative, std::error_code& ec)
{
    if (relative.is_absolute()) {
        ec = Refusal::OutsideFolder;
        return {};
    }
    // Opening "." gives a new descriptor for the start, so the caller's folderFd is never closed.
    UniqueFd current = OpenAt(folderFd, ".", kFolderFlags, 0, ec);
    for (const fs::path& part : relative) {
        // After a failed step ec holds that step's error and the empty descriptor is returned.
        if (!current)
            break;
        if (part.empty() || part == ".")
            continue; // "a//b", "./a", "a/"
        // Moving the new descriptor in closes the folder above it; "a/./b" opens a, skips ".",
        // then opens b inside a.
        current = OpenFolderAt(current.get(), part.c_str(), ec);
    }
    return current;
}

std::optional<std::vector<std::string>> ListFolder(int folderFd, std::error_code& ec)
{
    // fdopendir takes the descriptor it is given: a fresh one, which also reads from the start.
    UniqueFd fd = OpenAt(folderFd, ".", kFolderFlags, 0, ec);
    if (!fd)
        return std::nullopt;
    // If fdopendir fails, fd still owns the descriptor and closes it.
    const std::unique_ptr<DIR, FolderCloser> folder(Sys().fdopendir(fd.get()));
    if (!folder) {
        ec = LastError();
        return std::nullopt;
    }
    (void)fd.release();
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on an error; only errno, cleared first, tells
        // them apart.
        errno = 0;
        const dirent* entry = Sys().readdir(folder.get());
        if (entry == nullptr)
            break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    if (errno != 0) {
        ec = LastError();
        return std::nullopt;
    }
    ec.clear();
    return names;
}

std::error_code StatAt(int folderFd, const char* name, struct stat& st)
{
    // AT_SYMLINK_NOFOLLOW describes a link itself, not what it points to.
    return Result(Sys().fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW));
}

std::error_code RemoveAt(int folderFd, const char* name, bool folder)
{
    if (!IsOnePart(name))
        return std::make_error_code(std::errc::invalid_argument);
    // With `folder` set, AT_REMOVEDIR removes an empty folder instead of a file.
    return Result(Sys().unlinkat(folderFd, name, folder ? AT_REMOVEDIR : 0));
}

std::error_code StatBelow(int folderFd, const fs::path& relative, struct stat& st)
{
    std::error_code ec;
    std::string name;
    const UniqueFd parent = OpenParent(folderFd, relative, name, ec);
    return parent ? StatAt(parent.get(), name.c_str(), st) : ec;
}

std::error_code RemoveBelow(int folderFd, const fs::path& relative, bool folder)
{
    std::error_code ec;
    std::string name;
    const UniqueFd parent = OpenParent(folderFd, relative, name, ec);
    return parent ? RemoveAt(parent.get(), name.c_str(), folder) : ec;
}

} // namespace zentrik::platform::posix
