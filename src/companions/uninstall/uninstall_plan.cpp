#include "companions/uninstall/uninstall_plan.h"

#include "companions/uninstall/shipped_files.h"
#include "platform/posix/posix.h"
#include "settings/program_files.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;
namespace posix = zentrik::platform::posix;

namespace zentrik::companions {
namespace {

// Far deeper than an installation goes. A folder below this depth is neither listed nor swept
// (it stays with what it holds); it bounds the descriptors a walk holds at once.
constexpr int kMaxDepth = 64;

// `path` relative to `folder` when it lies below it (by its written parts); empty else.
fs::path Below(const fs::path& path, const fs::path& folder)
{
    const fs::path rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
    if (rel.empty() || *rel.begin() == ".." || *rel.begin() == ".")
        return {};
    return rel;
}

std::string Reason(const fs::path& p, const std::error_code& ec)
{
    return p.string() + ": " + ec.message();
}

bool SameFolder(const struct stat& st, const UninstallPlan& plan)
{
    return static_cast<std::uint64_t>(st.st_dev) == plan.FolderDevice
           && static_cast<std::uint64_t>(st.st_ino) == plan.FolderInode;
}

// What `relative` names below `folderFd` with no link on the way; nothing when it is not there.
std::optional<mode_t> TypeBelow(int folderFd, const fs::path& relative)
{
    struct stat st {};
    if (posix::StatBelow(folderFd, relative, st))
        return std::nullopt;
    return st.st_mode & S_IFMT;
}

// Everything below `folderFd` (at `relative` in the program folder) that is not ours: files,
// links (to folders too), FIFOs ...; real folders are entered.
void ListAdded(int folderFd, const fs::path& relative, int depth, const std::set<fs::path>& ours,
               const fs::path& programFolder, std::vector<fs::path>& added)
{
    std::error_code ec;
    const std::optional<std::vector<std::string>> names = posix::ListFolder(folderFd, ec);
    if (!names)
        return;
    for (const std::string& name : *names) {
        const fs::path rel = relative / name;
        struct stat st {};
        if (posix::StatAt(folderFd, name.c_str(), st))
            continue; // gone since it was listed
        if (S_ISDIR(st.st_mode)) {
            // A folder that cannot be entered (no right, too deep) stays as it is.
            if (depth + 1 < kMaxDepth)
                if (const posix::UniqueFd sub = posix::OpenFolderAt(folderFd, name.c_str(), ec))
                    ListAdded(sub.get(), rel, depth + 1, ours, programFolder, added);
            continue;
        }
        if (!ours.contains(rel))
            added.push_back(programFolder / rel);
    }
}

// Removes the empty folders below `folderFd`, deepest first; a folder that holds anything stays.
void RemoveEmptyFolders(int folderFd, int depth)
{
    std::error_code ec;
    const std::optional<std::vector<std::string>> names = posix::ListFolder(folderFd, ec);
    if (!names)
        return;
    for (const std::string& name : *names) {
        struct stat st {};
        if (depth + 1 >= kMaxDepth || posix::StatAt(folderFd, name.c_str(), st)
            || !S_ISDIR(st.st_mode))
            continue;
        if (posix::UniqueFd sub = posix::OpenFolderAt(folderFd, name.c_str(), ec)) {
            RemoveEmptyFolders(sub.get(), depth + 1);
            sub.reset();
            (void)posix::RemoveAt(folderFd, name.c_str(), true);
        }
    }
}

// The planned program folder opened again, only when it is still the very folder that was
// looked at (not another one renamed into its place).
posix::UniqueFd OpenPlannedFolder(const UninstallPlan& plan, std::error_code& ec)
{
    posix::UniqueFd fd = posix::OpenFolder(plan.ProgramFolder, ec);
    struct stat st {};
    if (fd && !(ec = posix::Fstat(fd.get(), st)) && !SameFolder(st, plan))
        ec = posix::Refusal::Replaced;
    if (ec)
        fd.reset();
    return fd;
}

} // namespace

bool IsRemovableProgramFolder(const fs::path& folder)
{
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec || !f.is_absolute() || !fs::is_directory(f, ec))
        return false;
    for (const char* system : {"/", "/usr", "/usr/local", "/usr/lib", "/usr/local/lib", "/opt",
                               "/bin", "/lib", "/etc", "/var", "/tmp", "/home", "/root"})
        if (f == fs::path(system))
            return false;
    // HOME may be unset or name another folder than the user's own: both are guarded.
    std::vector<fs::path> homes;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        homes.emplace_back(home);
    if (std::optional<fs::path> home = posix::UserHomeFolder())
        homes.push_back(*home);
    for (const fs::path& home : homes)
        if (f == fs::weakly_canonical(home, ec))
            return false;
    return fs::is_directory(f / settings::program_files::kUninstallFolder, ec)
           && (fs::exists(f / settings::program_files::kClock, ec)
               || fs::is_directory(f / "Clk", ec));
}

UninstallPlan PlanRemoval(const fs::path& programFolder)
{
    UninstallPlan plan;
    std::error_code ec;
    // Links in the folders above the program folder are the machine's own arrangement (/opt
    // kept on another disk); below it, none is followed.
    if (const std::optional<fs::path> real = posix::RealPath(programFolder, ec))
        plan.ProgramFolder = *real;
    else
        plan.ProgramFolder = fs::weakly_canonical(programFolder, ec);
    const fs::path& folder = plan.ProgramFolder;

    const posix::UniqueFd root = posix::OpenFolder(folder, ec);
    struct stat st {};
    if (!root || posix::Fstat(root.get(), st))
        return plan; // nothing to list, and nothing CarryOut would find
    plan.FolderDevice = static_cast<std::uint64_t>(st.st_dev);
    plan.FolderInode = static_cast<std::uint64_t>(st.st_ino);

    std::set<fs::path> ours;
    for (std::string_view name : ShippedProgramFolderFiles()) {
        const std::optional<mode_t> type = TypeBelow(root.get(), name);
        if (type && *type != S_IFDIR) {
            plan.Shipped.push_back(folder / name);
            ours.insert(fs::path(name));
        }
    }
    ListAdded(root.get(), {}, 0, ours, folder, plan.Added);
    std::sort(plan.Added.begin(), plan.Added.end());

    // Installed under a prefix: <prefix>/lib/zentrik.
    if (folder.filename() == "zentrik" && folder.parent_path().filename() == "lib") {
        const fs::path prefix = folder.parent_path().parent_path();
        const posix::UniqueFd prefixFd = posix::OpenFolder(prefix, ec);
        if (!prefixFd)
            return plan;
        for (std::string_view name : ShippedLaunchers()) {
            if (TypeBelow(prefixFd.get(), name) != mode_t{S_IFLNK})
                continue;
            const fs::path link = prefix / name;
            fs::path target = fs::read_symlink(link, ec);
            if (ec)
                continue;
            if (target.is_relative())
                target = link.parent_path() / target;
            // Only a launcher of this installation; another one's is not ours to remove.
            if (!Below(target, folder).empty())
                plan.Beside.push_back(link);
        }
        for (std::string_view name : ShippedDesktopFiles())
            if (TypeBelow(prefixFd.get(), name) == mode_t{S_IFREG})
                plan.Beside.push_back(prefix / name);
    }
    return plan;
}

RemovalReport CarryOut(const UninstallPlan& plan, bool withAdded)
{
    RemovalReport report;
    // Removes `file` by its path below `base`, the folder `baseFd` holds (or could not be opened
    // for `baseError`).
    auto removeFile = [&](int baseFd, const std::error_code& baseError, const fs::path& base,
                          const fs::path& file) {
        const fs::path rel = Below(file, base);
        std::error_code ec = baseError;
        if (!ec)
            ec = rel.empty() ? std::error_code(posix::Refusal::OutsideFolder)
                             : posix::RemoveBelow(baseFd, rel, false);
        if (!ec)
            ++report.Removed;
        else if (ec != std::errc::no_such_file_or_directory)
            report.Failures.push_back(Reason(file, ec));
    };

    if (!plan.Beside.empty()) {
        const fs::path prefix = plan.ProgramFolder.parent_path().parent_path();
        std::error_code prefixError;
        const posix::UniqueFd prefixFd = posix::OpenFolder(prefix, prefixError);
        for (const fs::path& p : plan.Beside)
            removeFile(prefixFd.get(), prefixError, prefix, p);
        // Only when it is empty: a file someone put there keeps it.
        if (prefixFd)
            (void)posix::RemoveBelow(prefixFd.get(), fs::path(ShippedDocumentFolder()), true);
    }

    std::error_code rootError;
    const posix::UniqueFd root = OpenPlannedFolder(plan, rootError);
    for (const fs::path& p : plan.Shipped)
        removeFile(root.get(), rootError, plan.ProgramFolder, p);
    if (withAdded)
        for (const fs::path& p : plan.Added)
            removeFile(root.get(), rootError, plan.ProgramFolder, p);
    if (!root)
        return report;

    RemoveEmptyFolders(root.get(), 0);
    // The program folder itself, when it is empty now and still the one in its place.
    std::error_code ec;
    const posix::UniqueFd parent = posix::OpenFolder(plan.ProgramFolder.parent_path(), ec);
    const std::string name = plan.ProgramFolder.filename().string();
    struct stat st {};
    if (parent && !posix::StatAt(parent.get(), name.c_str(), st) && SameFolder(st, plan))
        (void)posix::RemoveAt(parent.get(), name.c_str(), true);
    return report;
}

} // namespace zentrik::companions
