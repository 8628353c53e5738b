#include "companions/uninstall/uninstall_plan.h"
#include "platform/posix/system_calls_p.h"
#include "platform_helper.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <pwd.h>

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
        prefix = fs::canonical(temp.Path()) / "prefix";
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
    EXPECT_EQ(plan.ProgramFolder, inst.folder);
    EXPECT_EQ(plan.Shipped.size(), 6u);
    EXPECT_TRUE(Contains(plan.Shipped, inst.folder / "Clk/Clock1.ksn"));
    EXPECT_TRUE(Contains(plan.Shipped, inst.folder / "Uninstall/unins000"));
    EXPECT_EQ(plan.Added, std::vector<fs::path>{inst.folder / "Clk/Mine.ksn"});
    EXPECT_EQ(plan.Beside.size(), 2u);
    EXPECT_TRUE(Contains(plan.Beside, inst.prefix / "bin/vantor"));
    EXPECT_TRUE(
        Contains(plan.Beside, inst.prefix / "share/applications/org.zentrik.Vantor.desktop"));
    EXPECT_TRUE(fs::exists(inst.folder / "Vantor")); // planning deletes nothing
}

TEST(UninstallPlanTest, CarryOutKeepsAddedFilesUnlessAsked)
{
    for (bool withAdded : {false, true}) {
        SCOPED_TRACE(withAdded);
        Installation inst;
        const RemovalReport report = CarryOut(PlanRemoval(inst.folder), withAdded);
        EXPECT_TRUE(report.Failures.empty());
        EXPECT_EQ(report.Removed, withAdded ? 9 : 8);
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

// The document the panel's help opens is made beside Help.hta when the folder is staged: ours.
TEST(UninstallPlanTest, TheHelpDocumentsTwinIsShipped)
{
    Installation inst;
    WriteBytes(inst.folder / "Clk/Help.html", "<html/>");
    const UninstallPlan plan = PlanRemoval(inst.folder);
    EXPECT_TRUE(Contains(plan.Shipped, inst.folder / "Clk/Help.html"));
    EXPECT_EQ(plan.Added, std::vector<fs::path>{inst.folder / "Clk/Mine.ksn"});
}

// Files elsewhere that bear the names of an installation's files, and something of the user's.
fs::path OutsideFiles(const fs::path& outside)
{
    fs::create_directories(outside);
    for (const char* f : {"Clock1.ksn", "Help.hta", "Vantor", "thesis.txt"})
        WriteBytes(outside / f, std::string("outside ") + f);
    return outside;
}

void ExpectUntouched(const fs::path& outside)
{
    for (const char* f : {"Clock1.ksn", "Help.hta", "Vantor", "thesis.txt"})
        EXPECT_EQ(testing::ReadBytes(outside / f), std::string("outside ") + f) << f;
}

// Clk/ is a link to another folder: the names there are not the installation's files, only the
// link is (one the user added), and whatever is asked, nothing over there goes.
TEST(UninstallPlanTest, AFolderThatIsALinkLeadsNowhere)
{
    for (bool withAdded : {false, true}) {
        SCOPED_TRACE(withAdded);
        Installation inst;
        fs::remove_all(inst.folder / "Clk");
        const fs::path outside = OutsideFiles(inst.temp / "outside");
        fs::create_directory_symlink(outside, inst.folder / "Clk");

        const UninstallPlan plan = PlanRemoval(inst.folder);
        for (const fs::path& p : plan.Shipped)
            EXPECT_NE(*p.lexically_relative(inst.folder).begin(), "Clk") << p;
        EXPECT_EQ(plan.Added, std::vector<fs::path>{inst.folder / "Clk"});
        EXPECT_TRUE(IsRemovableProgramFolder(inst.folder));

        const RemovalReport report = CarryOut(plan, withAdded);
        EXPECT_TRUE(report.Failures.empty());
        ExpectUntouched(outside);
        EXPECT_FALSE(fs::exists(inst.folder / "Vantor"));
        EXPECT_EQ(fs::is_symlink(inst.folder / "Clk"), !withAdded);
    }
}

// While the question is on screen, a folder of the installation (or the program folder itself)
// is swapped for a link to another folder holding the same names. Removal opens every folder
// again without following links: the files over there stay, and are reported as not removed.
TEST(UninstallPlanTest, AFolderSwappedForALinkAfterPlanningIsNotFollowed)
{
    for (const char* swapped : {"Clk", ""}) {
        SCOPED_TRACE(swapped);
        Installation inst;
        const UninstallPlan plan = PlanRemoval(inst.folder);
        const fs::path folder = *swapped != '\0' ? inst.folder / swapped : inst.folder;
        const fs::path outside = inst.temp / "outside";
        fs::rename(folder, inst.temp / "moved");
        OutsideFiles(outside);
        fs::create_directories(outside / "Clk");
        fs::copy(outside / "Clock1.ksn", outside / "Clk/Clock1.ksn");
        fs::create_directory_symlink(outside, folder);

        const RemovalReport report = CarryOut(plan, true);
        ExpectUntouched(outside);
        EXPECT_EQ(testing::ReadBytes(outside / "Clk/Clock1.ksn"), "outside Clock1.ksn");
        EXPECT_FALSE(report.Failures.empty());
        EXPECT_TRUE(fs::is_symlink(folder));
        if (*swapped != '\0') {
            EXPECT_FALSE(fs::exists(inst.folder / "Vantor")); // the rest went as planned
        }
    }
}

// Without HOME (or with one that names another folder) the user's home is known all the same.
TEST(UninstallPlanTest, TheHomeFolderOfTheUserDatabaseIsNeverRemoved)
{
    static Installation* inst = nullptr;
    Installation installation;
    inst = &installation;
    platform::posix::SystemCalls calls = platform::posix::RealSystemCalls();
    calls.getpwuid = [](uid_t uid) {
        static passwd entry{};
        static std::string home;
        entry = *platform::posix::RealSystemCalls().getpwuid(uid);
        home = inst->folder.string();
        entry.pw_dir = home.data();
        return &entry;
    };
    const platform::posix::ScopedSystemCalls fake(calls);
    for (const std::optional<std::string>& home :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("relative"), std::optional<std::string>("/elsewhere")}) {
        SCOPED_TRACE(home.value_or("(unset)"));
        testing::ScopedEnv env("HOME", home);
        EXPECT_FALSE(IsRemovableProgramFolder(inst->folder));
    }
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
