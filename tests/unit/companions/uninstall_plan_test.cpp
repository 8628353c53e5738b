#include "companions/uninstall/uninstall_plan.h"
#include "platform_helper.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace zentrik::companions {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteBytes;

bool Contains(const std::vector<fs::path>& list, const fs::path& p)
{
    return std::find(list.begin(), list.end(), p) != list.end();
}

// A program folder under a prefix, with a file the user added and a launcher of another
// installation in the same bin/.
struct Installation {
    TempFolder temp;
    fs::path prefix, folder;
    Installation()
    {
        prefix = fs::canonical(temp.path()) / "prefix";
        folder = prefix / "lib/zentrik";
        fs::create_directories(folder / "Clk");
        fs::create_directories(folder / "Uninstall");
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share/applications");
        for (const char* f : {"Vantor", "Notelet", "Chimer", "Uninstall/unins000", "Clk/Clock1.ksn",
                              "Clk/Help.hta"})
            WriteBytes(folder / f, "x");
        WriteBytes(folder / "Clk/Mine.ksn", "my own skin");
        fs::create_symlink("../lib/zentrik/Vantor", prefix / "bin/vantor");
        fs::create_symlink("/usr/bin/true", prefix / "bin/zentrik-msg"); // not ours
        WriteBytes(prefix / "share/applications/org.zentrik.Vantor.desktop", "[Desktop Entry]\n");
        WriteBytes(prefix / "share/applications/other.desktop", "[Desktop Entry]\n");
    }
};

TEST(UninstallPlanTest, ListsShippedAddedAndBesideFilesWithoutTouchingThem)
{
    Installation inst;
    const UninstallPlan plan = PlanRemoval(inst.folder);
    EXPECT_EQ(plan.programFolder, inst.folder);
    EXPECT_EQ(plan.shipped.size(), 6u);
    EXPECT_TRUE(Contains(plan.shipped, inst.folder / "Clk/Clock1.ksn"));
    EXPECT_TRUE(Contains(plan.shipped, inst.folder / "Uninstall/unins000"));
    EXPECT_EQ(plan.added, std::vector<fs::path>{inst.folder / "Clk/Mine.ksn"});
    EXPECT_EQ(plan.beside.size(), 2u);
    EXPECT_TRUE(Contains(plan.beside, inst.prefix / "bin/vantor"));
    EXPECT_TRUE(
        Contains(plan.beside, inst.prefix / "share/applications/org.zentrik.Vantor.desktop"));
    EXPECT_TRUE(fs::exists(inst.folder / "Vantor")); // planning deletes nothing
}

TEST(UninstallPlanTest, CarryOutKeepsAddedFilesUnlessAsked)
{
    for (bool withAdded : {false, true}) {
        SCOPED_TRACE(withAdded);
        Installation inst;
        const RemovalReport report = CarryOut(PlanRemoval(inst.folder), withAdded);
        EXPECT_TRUE(report.failures.empty());
        EXPECT_EQ(report.removed, withAdded ? 9 : 8);
        EXPECT_FALSE(fs::exists(inst.folder / "Vantor"));
        EXPECT_FALSE(fs::exists(inst.folder / "Uninstall"));
        EXPECT_FALSE(fs::is_symlink(inst.prefix / "bin/vantor"));
        EXPECT_TRUE(fs::is_symlink(inst.prefix / "bin/zentrik-msg"));
        EXPECT_TRUE(fs::exists(inst.prefix / "share/applications/other.desktop"));
        EXPECT_EQ(fs::exists(inst.folder / "Clk/Mine.ksn"), !withAdded);
        EXPECT_EQ(fs::exists(inst.folder), !withAdded);
    }
}

// A link in the program folder is removed as a link: what it points at stays.
TEST(UninstallPlanTest, LinksAreNeverFollowed)
{
    Installation inst;
    const fs::path precious = inst.temp / "precious";
    fs::create_directories(precious);
    WriteBytes(precious / "thesis.txt", "keep me");
    fs::create_directory_symlink(precious, inst.folder / "Clk/linked");
    CarryOut(PlanRemoval(inst.folder), true);
    EXPECT_FALSE(fs::exists(inst.folder));
    EXPECT_EQ(testing::ReadBytes(precious / "thesis.txt"), "keep me");
}

TEST(UninstallPlanTest, OnlyAProgramFolderMayBeRemoved)
{
    Installation inst;
    EXPECT_TRUE(IsRemovableProgramFolder(inst.folder));
    EXPECT_FALSE(IsRemovableProgramFolder(inst.prefix)); // no clock, no Uninstall/
    EXPECT_FALSE(IsRemovableProgramFolder("/"));
    EXPECT_FALSE(IsRemovableProgramFolder("/usr"));
    EXPECT_FALSE(IsRemovableProgramFolder(inst.temp / "missing"));
    {
        // Even a home folder that holds what looks like a program folder.
        testing::ScopedEnv home("HOME", inst.folder.string());
        EXPECT_FALSE(IsRemovableProgramFolder(inst.folder));
    }
}

} // namespace
} // namespace zentrik::companions
