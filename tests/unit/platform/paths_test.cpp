#include "platform/paths.h"
#include "platform_helper.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zentrik::platform {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempFolder;

TEST(PathsTest, ShellAndSettingsFoldersFollowXdg)
{
    struct Case {
        std::optional<std::string> configHome;
        std::optional<std::string> home;
        std::string appData;
    };
    const std::vector<Case> cases = {
        {"/x/cfg", "/h", "/x/cfg"},
        {std::nullopt, "/h", "/h/.config"},
        {"", "/h", "/h/.config"},
        {"relative/cfg", "/h", "/h/.config"}, // relative values are ignored by the XDG rules
        {"/x/cfg", std::nullopt, "/x/cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.configHome.value_or("(unset)") + " / " + c.home.value_or("(unset)"));
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(ShellFolderPath(ShellFolder::AppData), c.appData);
        EXPECT_EQ(ShellFolderPath(ShellFolder::Startup), c.appData + "/autostart");
        EXPECT_EQ(SettingsFolder(), fs::path(c.appData + "/Zentrik"));
        EXPECT_EQ(SettingsFile(), fs::path(c.appData + "/Zentrik/Vantor.ini"));
    }
}

TEST(PathsTest, ProgramFilesAndWindowsPaths)
{
    const fs::path folder = ProgramFolder();
    EXPECT_EQ(folder, fs::read_symlink("/proc/self/exe").parent_path());
    EXPECT_EQ(ProgramFile("Dialdeck.exe"), folder / "Dialdeck");
    EXPECT_EQ(ProgramFile("Chimer.EXE"), folder / "Chimer");
    EXPECT_EQ(ProgramFile("\\Uninstall\\unins000.exe"), folder / "Uninstall" / "unins000");
    EXPECT_EQ(ProgramFile("\\Clk\\Help.hta"), folder / "Clk" / "Help.hta");

    struct Case {
        std::string windows;
        std::string native;
    };
    const std::vector<Case> cases = {
        {"\\Clk\\Clock1.ksn", "/p/Clk/Clock1.ksn"},
        {"Clk\\Select", "/p/Clk/Select"},
        {"\\\\Vantor.exe", "/p/Vantor.exe"},
        {"\\", "/p/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(FromWindowsPath(c.windows, "/p"), fs::path(c.native));
    }
}

TEST(PathsTest, ForceDirectoriesCreatesMissingParents)
{
    TempFolder temp;
    testing::WriteText(temp / "file", "x");
    EXPECT_TRUE(ForceDirectories(temp / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(temp / "a" / "b" / "c"));
    EXPECT_TRUE(ForceDirectories(temp / "a" / "b")) << "an existing folder is fine";
    EXPECT_FALSE(ForceDirectories(temp / "file" / "sub")) << "a file is in the way";
    EXPECT_FALSE(ForceDirectories(temp / "file"));
    EXPECT_FALSE(ForceDirectories(""));
}

mode_t ModeOf(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(RuntimeFolderTest, CreatedPrivateAndRepairedWhenOpen)
{
    TempFolder temp;
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().string());
    const fs::path expected = temp / "zentrik";
    EXPECT_EQ(RuntimeFolder(), expected);
    EXPECT_EQ(ModeOf(expected), 0700u);

    ::chmod(expected.c_str(), 0777);
    EXPECT_EQ(RuntimeFolder(), expected);
    EXPECT_EQ(ModeOf(expected), 0700u);
}

TEST(RuntimeFolderTest, RefusesLinksFilesAndOtherUsersFolders)
{
    TempFolder temp;
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().string());
    const fs::path folder = temp / "zentrik";

    fs::create_directories(temp / "elsewhere");
    fs::create_directory_symlink(temp / "elsewhere", folder);
    EXPECT_THROW(RuntimeFolder(), std::runtime_error) << "a link";
    fs::remove(folder);

    testing::WriteText(folder, "x");
    EXPECT_THROW(RuntimeFolder(), std::runtime_error) << "a file";
    fs::remove(folder);

    if (::getuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    ASSERT_EQ(::chown(folder.c_str(), 12345, 12345), 0);
    EXPECT_THROW(RuntimeFolder(), std::runtime_error) << "someone else's folder";
}

TEST(RuntimeFolderTest, MissingSessionFolderFallsBackToTmp)
{
    TempFolder temp;
    for (std::optional<std::string> value :
         {std::optional<std::string>((temp / "gone").string()),
          std::optional<std::string>("relative"), std::optional<std::string>()}) {
        SCOPED_TRACE(value.value_or("(unset)"));
        ScopedEnv runtime("XDG_RUNTIME_DIR", value);
        const fs::path expected = "/tmp/zentrik-" + std::to_string(::getuid());
        EXPECT_EQ(RuntimeFolder(), expected);
        EXPECT_EQ(ModeOf(expected), 0700u);
        EXPECT_FALSE(fs::exists(temp / "gone"));
    }
}

} // namespace
} // namespace zentrik::platform
