#include "companions/uninstall/uninstall_plan.h"

#include "companions/uninstall/shipped_files.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace zentrik::companions {
namespace {

bool Present(const fs::path& p)
{
    std::error_code ec;
    const fs::file_status s = fs::symlink_status(p, ec);
    return !ec && s.type() != fs::file_type::not_found && s.type() != fs::file_type::directory;
}

bool Inside(const fs::path& path, const fs::path& folder)
{
    const fs::path rel = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

std::string Reason(const fs::path& p, const std::error_code& ec)
{
    return p.string() + ": " + ec.message();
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
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        if (f == fs::weakly_canonical(home, ec))
            return false;
    return fs::is_directory(f / "Uninstall", ec)
           && (fs::exists(f / "Vantor", ec) || fs::is_directory(f / "Clk", ec));
}

UninstallPlan PlanRemoval(const fs::path& programFolder)
{
    UninstallPlan plan;
    std::error_code ec;
    plan.programFolder = fs::weakly_canonical(programFolder, ec);
    const fs::path& folder = plan.programFolder;

    std::set<fs::path> ours;
    for (std::string_view name : ShippedProgramFolderFiles()) {
        const fs::path p = folder / name;
        if (Present(p)) {
            plan.shipped.push_back(p);
            ours.insert(p);
        }
    }
    for (auto it = fs::recursive_directory_iterator(
             folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            continue;
        if (!ours.contains(it->path()))
            plan.added.push_back(it->path());
    }
    std::sort(plan.added.begin(), plan.added.end());

    // Installed under a prefix: <prefix>/lib/zentrik.
    if (folder.filename() == "zentrik" && folder.parent_path().filename() == "lib") {
        const fs::path prefix = folder.parent_path().parent_path();
        for (std::string_view name : ShippedLaunchers()) {
            const fs::path link = prefix / name;
            if (!fs::is_symlink(link, ec))
                continue;
            fs::path target = fs::read_symlink(link, ec);
            if (ec)
                continue;
            if (target.is_relative())
                target = link.parent_path() / target;
            // Only a launcher of this installation; another one's is not ours to remove.
            if (Inside(target, folder))
                plan.beside.push_back(link);
        }
        for (std::string_view name : ShippedDesktopFiles()) {
            const fs::path file = prefix / name;
            if (fs::symlink_status(file, ec).type() == fs::file_type::regular)
                plan.beside.push_back(file);
        }
    }
    return plan;
}

RemovalReport CarryOut(const UninstallPlan& plan, bool withAdded)
{
    RemovalReport report;
    auto removeFile = [&](const fs::path& p) {
        std::error_code ec;
        if (fs::remove(p, ec))
            ++report.removed;
        else if (ec)
            report.failures.push_back(Reason(p, ec));
    };
    for (const fs::path& p : plan.beside)
        removeFile(p);
    for (const fs::path& p : plan.shipped)
        removeFile(p);
    if (withAdded)
        for (const fs::path& p : plan.added)
            removeFile(p);

    // Folders deepest first; a folder that still holds something stays.
    std::error_code ec;
    std::vector<fs::path> folders{plan.programFolder};
    for (auto it = fs::recursive_directory_iterator(
             plan.programFolder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            folders.push_back(it->path());
    std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    for (const fs::path& f : folders) {
        std::error_code removeError;
        if (fs::is_empty(f, removeError) && fs::remove(f, removeError))
            continue;
    }
    return report;
}

} // namespace zentrik::companions
