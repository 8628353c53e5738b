/*
 * Checks the platform layer's folder rules on a real file system. It covers how the shell,
 * settings, runtime and data folders are found from the XDG variables and HOME, how Windows-style
 * program paths map to files beside the running program, and how folders are created. Each test
 * sets the environment through ScopedEnv and works inside a TempFolder, so cases do not see each
 * other. The runtime and data tests plant links, files and other users' folders where a folder is
 * expected. They check that each plant is refused with one logged reason, set aside, or closed to
 * mode 0700. Cases that need another user's folder run only as root.
 */
#include "log_capture.h"
#include "platform/paths.h"
#include "platform_helper.h"

#include <gtest/gtest.h>

#include <functional>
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
    // XDG_CONFIG_HOME counts only when it is set, non-empty and absolute; otherwise the folder is
    // HOME/.config. An absolute config variable still suffices when HOME is unset.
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
        // Startup and the settings folder are both built on the AppData answer, so each case also
        // fixes their paths.
        EXPECT_EQ(ShellFolderPath(ShellFolder::AppData), c.appData);
        EXPECT_EQ(ShellFolderPath(ShellFolder::Startup), c.appData + "/autostart");
        EXPECT_EQ(SettingsFolder(), fs::path(c.appData + "/Zentrik"));
    }
}

TEST(PathsTest, ProgramFilesAndWindowsPaths)
{
    const fs::path folder = ProgramFolder();
    // The program folder is the folder of the running executable as the kernel reports it, so the
    // test binary's own folder is expected.
    EXPECT_EQ(folder, fs::read_symlink("/proc/self/exe").parent_path());
    // A trailing .exe is dropped in any letter case, other extensions such as .hta are kept, and
    // backslashes become separators below the program folder.
    EXPECT_EQ(ProgramFile("Dialdeck.exe"), folder / "Dialdeck");
    EXPECT_EQ(ProgramFile("Chimer.EXE"), folder / "Chimer");
    EXPECT_EQ(ProgramFile("\\Uninstall\\unins000.exe"), folder / "Uninstall" / "unins000");
    EXPECT_EQ(ProgramFile("\\Clk\\Help.hta"), folder / "Clk" / "Help.hta");

    struct Case {
        std::string windows;
        std::string native;
    };
    // One or two leading backslashes are dropped before joining to the base; a lone backslash
    // gives the base with a trailing separator.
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
    // A plain file is planted so that creating through it, or at its own name, can be shown to
    // fail.
    testing::WriteText(temp / "file", "x");
    EXPECT_TRUE(ForceDirectories(temp / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(temp / "a" / "b" / "c"));
    EXPECT_TRUE(ForceDirectories(temp / "a" / "b")) << "an existing folder is fine";
    EXPECT_FALSE(ForceDirectories(temp / "file" / "sub")) << "a file is in the way";
    EXPECT_FALSE(ForceDirectories(temp / "file"));
    // An empty path is refused rather than taken as the current folder.
    EXPECT_FALSE(ForceDirectories(""));
}

// lstat makes a link report its own mode rather than its target's, and the mask keeps the
// permission, setuid, setgid and sticky bits; a failed lstat leaves st zeroed and so returns 0.
mode_t ModeOf(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(RuntimeFolderTest, CreatedPrivateAndRepairedWhenOpen)
{
    TempFolder temp;
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.Path().string());
    const fs::path expected = temp / "zentrik";
    // RuntimeFolder creates XDG_RUNTIME_DIR/zentrik with mode 0700 on first use.
    EXPECT_EQ(RuntimeFolder(), expected);
    EXPECT_EQ(ModeOf(expected), 0700u);

    ::chmod(expected.c_str(), 0777);
    // A second call finds the folder opened to everyone and narrows it back to 0700 instead of
    // refusing it.
    EXPECT_EQ(RuntimeFolder(), expected);
    EXPECT_EQ(ModeOf(expected), 0700u);
}

// A folder that cannot be used is refused (no folder at all), and the log names it and the cause.
TEST(RuntimeFolderTest, RefusesLinksFilesAndOtherUsersFoldersAndSaysWhy)
{
    TempFolder temp;
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.Path().string());
    const fs::path folder = temp / "zentrik";

    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string reason;
    };
    // The link points at a real folder, made before the loop, so the refusal is for the link
    // itself and not for a missing target.
    std::vector<Case> cases = {
        {"a link", [&] { fs::create_directory_symlink(temp / "elsewhere", folder); },
         "it is a symbolic link"},
        {"a file", [&] { testing::WriteText(folder, "x"); }, "it is not a folder"},
    };
    // Handing a folder to another user needs chown, which only root may do, so that case is added
    // only then; the link and file cases run either way.
    if (::geteuid() == 0)
        cases.push_back({"someone else's folder",
                         [&] {
                             fs::create_directory(folder);
                             ::chmod(folder.c_str(), 0700);
                             ASSERT_EQ(::chown(folder.c_str(), 12345, 12345), 0);
                         },
                         "it belongs to user 12345"});
    fs::create_directories(temp / "elsewhere");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        // The log capture starts after planting, so only the message from this call is counted,
        // and exactly one is expected.
        testing::LogCapture log;
        EXPECT_FALSE(RuntimeFolder().has_value());
        EXPECT_EQ(log.Count(folder.string() + " cannot be used: " + c.reason), 1) << log.Text();
        // The planted item is removed so the next case starts from an empty place.
        fs::remove(folder);
    }
    // The skip comes after the loop, so without root the link and file cases have already been
    // checked.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
}

// Without a session folder, the fallback is in the user's own cache folder, which no other user
// can create first. Whatever another user put at the old place in /tmp does not matter.
TEST(RuntimeFolderTest, MissingSessionFolderFallsBackToThePrivateCacheFolder)
{
    TempFolder temp;
    // The buffer is zeroed and gethostname gets one byte less than its size, so the name always
    // ends in a terminator even when cut short.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    ScopedEnv cacheHome("XDG_CACHE_HOME", (temp / "cache").string());
    // The fallback lies in the cache folder and is named per host.
    const fs::path expected = temp / "cache" / "zentrik" / ("runtime-" + std::string(host));

    // What another user might have placed at /tmp/zentrik-<uid> before this user's first start.
    const fs::path tmpSquat = "/tmp/zentrik-" + std::to_string(::getuid());
    // A link is planted only where nothing exists yet, and it is removed at the end only if this
    // test made it, so an existing entry is never touched.
    const bool planted = !fs::exists(tmpSquat) && ::symlink("/nonexistent", tmpSquat.c_str()) == 0;

    // A runtime variable naming a missing folder, a relative one and an unset one all lead to the
    // same fallback, and the missing folder is never created.
    for (std::optional<std::string> value :
         {std::optional<std::string>((temp / "gone").string()),
          std::optional<std::string>("relative"), std::optional<std::string>()}) {
        SCOPED_TRACE(value.value_or("(unset)"));
        ScopedEnv runtime("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(RuntimeFolder(), expected);
        EXPECT_EQ(ModeOf(expected), 0700u);
        // Both the per-host folder and the zentrik folder above it are made private.
        EXPECT_EQ(ModeOf(expected.parent_path()), 0700u);
        EXPECT_FALSE(fs::exists(temp / "gone"));
    }
    {
        // No cache variable: the home's .cache.
        ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
        ScopedEnv noCache("XDG_CACHE_HOME", std::nullopt);
        ScopedEnv home("HOME", (temp / "home").string());
        EXPECT_EQ(RuntimeFolder(),
                  temp / "home" / ".cache" / "zentrik" / ("runtime-" + std::string(host)));
    }
    if (planted)
        ::unlink(tmpSquat.c_str());
}

// A folder that others could write to before its mode was fixed may hold what they left: a
// subfolder (the window directory) that is not ours is set aside and replaced by our own.
TEST(RuntimeFolderTest, ASubfolderLeftByAnotherUserIsSetAside)
{
    TempFolder temp;
    ScopedEnv runtime("XDG_RUNTIME_DIR", temp.Path().string());
    // The runtime folder is made first, so only its windows subfolder differs between cases.
    const fs::path folder = RuntimeFolder().value();
    // The three plants are a file, a link to another folder, and a folder holding a stray file.
    // For the last, root hands the folder to another user, while other users only open it to
    // everyone.
    const std::vector<std::function<void(const fs::path&)>> plants = {
        [](const fs::path& p) { testing::WriteText(p, "x"); },
        [](const fs::path& p) { fs::create_directory_symlink("/tmp", p); },
        [](const fs::path& p) {
            fs::create_directory(p);
            testing::WriteText(p / "1-1.win", "planted");
            if (::geteuid() == 0)
                ASSERT_EQ(::chown(p.c_str(), 12345, 12345), 0);
            else
                ::chmod(p.c_str(), 0777); // a folder open to others is closed, not set aside
        },
    };
    for (std::size_t i = 0; i < plants.size(); ++i) {
        SCOPED_TRACE(i);
        plants[i](folder / "windows");
        const std::optional<fs::path> windows = RuntimeSubfolder("windows");
        // Whatever was planted, the same path comes back; it is checked with lstat, so a link
        // would show as a link and not as its target.
        ASSERT_EQ(windows, folder / "windows");
        struct stat st {};
        ASSERT_EQ(::lstat(windows->c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        // The stray file must be gone only when the folder belonged to another user; a folder of
        // our own that was merely open keeps its contents after being closed.
        EXPECT_FALSE(fs::exists(*windows / "1-1.win") && ::geteuid() == 0);
        // Cleared so the next plant finds the name free.
        fs::remove_all(*windows);
    }
}

// The user's data store: where it is, made only when asked, private, and never a folder that is
// not the user's own.
TEST(DataFolderTest, TheUsersStoreIsMadePrivateOnlyWhenAsked)
{
    TempFolder temp;
    struct Place {
        std::optional<std::string> dataHome;
        std::optional<std::string> home;
        std::string expected;
    };
    // As with config, XDG_DATA_HOME counts only when absolute; otherwise HOME/.local/share is
    // used, even when the variable is set but relative.
    for (const Place& p : {Place{(temp / "data").string(), "/h", (temp / "data").string()},
                           Place{std::nullopt, (temp / "home").string(),
                                 (temp / "home" / ".local" / "share").string()},
                           Place{"relative/data", (temp / "home2").string(),
                                 (temp / "home2" / ".local" / "share").string()}}) {
        SCOPED_TRACE(p.expected);
        ScopedEnv data("XDG_DATA_HOME", p.dataHome);
        ScopedEnv home("HOME", p.home);
        EXPECT_EQ(DataHome(), p.expected);
        const fs::path store = fs::path(p.expected) / "Zentrik" / "Clk";
        EXPECT_EQ(UserDataFolder(), store.parent_path());
        // FolderUse::Existing only looks: with nothing there it answers nullopt and creates not
        // even the data home.
        EXPECT_EQ(UserDataSubfolder("Clk", FolderUse::Existing), std::nullopt);
        EXPECT_FALSE(fs::exists(p.expected)) << "looking made something";
        // FolderUse::Create makes the whole chain and leaves both Zentrik and Clk at mode 0700.
        EXPECT_EQ(UserDataSubfolder("Clk", FolderUse::Create), store);
        EXPECT_EQ(ModeOf(store), 0700u);
        EXPECT_EQ(ModeOf(store.parent_path()), 0700u);
        ::chmod(store.parent_path().c_str(), 0777);
        // An existing store whose Zentrik folder was opened to everyone is still returned, after
        // being closed again to 0700.
        EXPECT_EQ(UserDataSubfolder("Clk", FolderUse::Existing), store);
        EXPECT_EQ(ModeOf(store.parent_path()), 0700u) << "a store open to others is closed";
    }
}

TEST(DataFolderTest, RefusesLinksFilesAndOtherUsersFoldersAndSaysWhy)
{
    TempFolder temp;
    const fs::path data = temp / "data";
    ScopedEnv dataHome("XDG_DATA_HOME", data.string());
    fs::create_directories(temp / "elsewhere");
    struct Case {
        const char* what;
        std::function<void()> plant;
        fs::path folder;
        std::string reason;
    };
    // Each case names the folder that should appear in the log, the one the case made unusable,
    // from the data home down to Clk.
    std::vector<Case> cases = {
        {"Zentrik a link",
         [&] {
             fs::create_directories(data);
             fs::create_directory_symlink(temp / "elsewhere", data / "Zentrik");
         },
         data / "Zentrik", "it is a symbolic link"},
        {"Clk a link",
         [&] {
             fs::create_directories(data / "Zentrik");
             fs::create_directory_symlink(temp / "elsewhere", data / "Zentrik" / "Clk");
         },
         data / "Zentrik" / "Clk", "it is a symbolic link"},
        {"Clk a file",
         [&] {
             fs::create_directories(data / "Zentrik");
             testing::WriteText(data / "Zentrik" / "Clk", "x");
         },
         data / "Zentrik" / "Clk", "it is not a folder"},
        {"the data home a file", [&] { testing::WriteText(data, "x"); }, data,
         "it is not a folder"},
    };
    // These cases run only as root: another user's Zentrik folder, and a data home that belongs to
    // another user even though it is sticky and open to all.
    if (::geteuid() == 0) {
        cases.push_back({"Zentrik someone else's",
                         [&] {
                             fs::create_directories(data / "Zentrik");
                             ::chmod((data / "Zentrik").c_str(), 0777);
                             ASSERT_EQ(::chown((data / "Zentrik").c_str(), 12345, 12345), 0);
                         },
                         data / "Zentrik", "it belongs to user 12345"});
        cases.push_back({"the data home someone else's",
                         [&] {
                             fs::create_directories(data);
                             ::chmod(data.c_str(), 01777);
                             ASSERT_EQ(::chown(data.c_str(), 12345, 12345), 0);
                         },
                         data, "it belongs to user 12345"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        // Both uses must refuse and log once, so looking and creating apply the same checks.
        for (FolderUse use : {FolderUse::Existing, FolderUse::Create}) {
            testing::LogCapture log;
            EXPECT_EQ(UserDataSubfolder("Clk", use), std::nullopt);
            EXPECT_EQ(
                log.Count("the data folder " + c.folder.string() + " cannot be used: " + c.reason),
                1)
                << log.Text();
        }
        // Nothing may be created through a link, so the link target stays empty after every case.
        EXPECT_TRUE(fs::is_empty(temp / "elsewhere"));
        // Removing the data home clears whatever the case planted before the next one starts.
        fs::remove_all(data);
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user needs root";
}

} // namespace
} // namespace zentrik::platform
