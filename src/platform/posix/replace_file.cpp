/*
 * Replaces files so that a reader sees either all of the old content or all of the new. When the
 * old mode and owner are kept, ReplaceFile first follows links with ResolveLinks. It then writes a
 * temporary file beside the target and renames it over the target. SetAside clears a path out of
 * the way by removing anything but a folder, or by renaming a folder to a unique hidden name. The
 * only shared state is SetAside's counter.
 */
#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zentrik::platform::posix {

fs::path ResolveLinks(const fs::path& path, std::error_code& ec)
{
    // Cleared so that an earlier error left in ec is not taken for this call's.
    ec.clear();
    fs::path current = path;
    // The kernel's own limit for a chain of links.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        // A failing lstat, such as ENOENT, ends the chain without an error, so a dangling link
        // yields its target path for the writer to create.
        if (Sys().lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current; // a file, a folder, or nothing yet: the end of the chain
        char buffer[4096];
        const ssize_t n = Sys().readlink(current.c_str(), buffer, sizeof buffer);
        // A link that fills the whole buffer may have been cut short, so it counts as too long.
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
            ec = n < 0 ? LastError() : std::make_error_code(std::errc::filename_too_long);
            return current;
        }
        const fs::path target(std::string(buffer, static_cast<std::size_t>(n)));
        // For example, a link /a/b/l pointing to ../c becomes /a/b/../c; the ".." is resolved by
        // the kernel on the next lstat.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    // All 40 hops ended on another link.
    ec = Refusal::TooManyLinks;
    return current;
}

std::error_code ReplaceFile(const fs::path& path, std::string_view content,
                            const ReplaceOptions& options)
{
    std::error_code ec;
    // With KeepModeAndOwner false, a link at path is not followed; the rename replaces the link
    // itself.
    const fs::path target = options.KeepModeAndOwner ? ResolveLinks(path, ec) : path;
    if (ec)
        return ec;
    const std::string name = target.filename().string();
    // A path such as "dir/" or "x/.." has no file name that could be replaced.
    if (name.empty() || name == "." || name == "..")
        return std::make_error_code(std::errc::is_a_directory);
    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";

    struct stat old {};
    bool exists = false;
    if (Sys().lstat(target.c_str(), &old) == 0) {
        // A file of ours may be replaced whatever was planted in its place, but a folder cannot
        // be renamed over (and may hold what is not ours to drop).
        if (S_ISDIR(old.st_mode) || (!S_ISREG(old.st_mode) && options.KeepModeAndOwner))
            return Refusal::NotRegular;
        // exists is false for a link, FIFO or the like that is allowed here, so the new file gets
        // NewFileMode.
        exists = S_ISREG(old.st_mode);
    } else if (errno != ENOENT) {
        return LastError();
    }

    const fs::path temp =
        options.TempPath.empty() ? folder / ("." + name + ".tmp") : options.TempPath;
    // A leftover temporary is removed so that O_EXCL below can succeed.
    if (Sys().unlink(temp.c_str()) != 0 && errno != ENOENT)
        return LastError();
    const bool keep = exists && options.KeepModeAndOwner;
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
    const mode_t mode = keep ? (old.st_mode & 07777) : options.NewFileMode;
    // O_EXCL with O_NOFOLLOW makes the temporary a new file created here, never a link planted
    // under that name.
    UniqueFd out = Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode, ec);
    if (!out)
        return ec;
    if (keep) {
        // open() applied the umask; the replacement keeps the old file's permissions and owner.
        if (Sys().fchmod(out.get(), mode) != 0)
            ec = LastError();
        // fchown is tried only when the owner differs, and its failure is ignored.
        if (!ec && (old.st_uid != EffectiveUser() || old.st_gid != Sys().getegid()))
            (void)Sys().fchown(out.get(), old.st_uid, old.st_gid);
    }
    if (!ec)
        ec = WriteAll(out.get(), content);
    if (!ec && options.Sync)
        ec = Fsync(out.get());
    // The close error counts only when nothing failed before, so the first failure is the one
    // returned.
    if (std::error_code closed = out.close(); !ec)
        ec = closed;
    // The rename swaps in the new content in one step, and only after the write and close
    // succeeded.
    if (!ec && Sys().rename(temp.c_str(), target.c_str()) != 0)
        ec = LastError();
    // On any failure the temporary is removed; the target was never renamed over, so it is
    // untouched.
    if (ec)
        (void)Sys().unlink(temp.c_str());
    return ec;
}

std::error_code SetAside(const fs::path& path)
{
    // A name that is already missing counts as out of the way.
    if (Sys().unlink(path.c_str()) == 0 || errno == ENOENT)
        return {};
    // EISDIR or EPERM is how unlink refuses a folder; any other error is returned.
    if (errno != EISDIR && errno != EPERM)
        return LastError();
    // The pid plus a counter for this process keeps aside names apart; for example, /x/cache
    // becomes /x/.set-aside-cache-1234-1.
    static std::atomic<unsigned> serial{0};
    const fs::path aside = path.parent_path()
                           / (".set-aside-" + path.filename().string() + "-"
                              + std::to_string(CurrentProcess()) + "-" + std::to_string(++serial));
    return Sys().rename(path.c_str(), aside.c_str()) == 0 ? std::error_code() : LastError();
}

} // namespace zentrik::platform::posix
