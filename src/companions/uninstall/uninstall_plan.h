// What removing a folder installation deletes, worked out before anything is touched so the
// user can be asked first: the shipped files present in the program folder, files someone
// added to it (kept unless the user says otherwise), and what an installation under a prefix
// put beside it. Then carrying it out, file by file, reporting what could not be removed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zentrik::companions {

struct UninstallPlan {
    std::filesystem::path programFolder;
    std::vector<std::filesystem::path> shipped; // ours, in the program folder
    std::vector<std::filesystem::path> added;   // anything else in the program folder
    std::vector<std::filesystem::path> beside;  // launchers, menu entries, icon, metainfo
};

// Whether `folder` is a program folder this uninstaller may remove: it holds the clock or Clk/
// and the uninstaller, and it is none of the places whose loss would be a disaster (the root,
// a system folder, the home folder).
bool IsRemovableProgramFolder(const std::filesystem::path& folder);

// Looks only; never changes anything. Links are listed as links and never followed.
UninstallPlan PlanRemoval(const std::filesystem::path& programFolder);

struct RemovalReport {
    int removed = 0;
    std::vector<std::string> failures; // "<path>: <reason>"
};

// Deletes the plan's files (and the added ones only with `withAdded`), then the folders of the
// program folder that are left empty, deepest first.
RemovalReport CarryOut(const UninstallPlan& plan, bool withAdded);

} // namespace zentrik::companions
