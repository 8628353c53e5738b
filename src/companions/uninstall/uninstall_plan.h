// What removing a folder installation deletes, worked out before anything is touched so the
// user can be asked first: the shipped files present in the program folder, files someone
// added to it (kept unless the user says otherwise), and what an installation under a prefix
// put beside it. Then carrying it out, file by file, reporting what could not be removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zentrik::companions {

struct UninstallPlan {
    std::filesystem::path ProgramFolder;
    std::vector<std::filesystem::path> Shipped; // ours, in the program folder
    std::vector<std::filesystem::path> Added;   // anything else in the program folder
    std::vector<std::filesystem::path> Beside;  // launchers, menu entries, icon, metainfo
    // The program folder that was looked at (device and inode); removal works in it only.
    std::uint64_t FolderDevice = 0;
    std::uint64_t FolderInode = 0;
};

// Whether `folder` is a program folder this uninstaller may remove: it holds the clock or Clk/
// and the uninstaller, and it is none of the places whose loss would be a disaster (the root,
// a system folder, the home folder: $HOME and the one the user database gives, for a HOME that
// is unset or names another folder).
bool IsRemovableProgramFolder(const std::filesystem::path& folder);

// Looks only; never changes anything. Links are listed as links and never followed, in a folder
// on the way no more than in the last part: the shipped names below a link (Clk/ pointing
// elsewhere) are not there, and the link itself is a file someone added.
UninstallPlan PlanRemoval(const std::filesystem::path& programFolder);

struct RemovalReport {
    int Removed = 0;
    std::vector<std::string> Failures; // "<path>: <reason>"
};

// Deletes the plan's files (and the added ones only with `withAdded`), then the folders of the
// program folder that are left empty, deepest first. Each file is removed by name from its
// folder, and every folder is opened afresh from the planned program folder without following a
// link, so nothing outside it goes whatever was renamed or swapped for a link since planning:
// such a file is reported as not removed. (What lies beside the program folder is removed in the
// same way from its prefix.)
RemovalReport CarryOut(const UninstallPlan& plan, bool withAdded);

} // namespace zentrik::companions
