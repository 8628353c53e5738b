// The autorun entry: where it lies, how the clock's path is quoted, and that the session's own
// launcher (GLib's, through `gio launch`) starts the clock from folders with awkward names.
#include "platform_helper.h"
#include "settings/autorun_entry.h"
#include "temp_folder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace zentrik::panel::testing {
namespace {

namespace fs = std::filesystem;
using namespace zentrik::settings;
using zentrik::testing::ReadBytes;
using zentrik::testing::ScopedEnv;
using zentrik::testing::TempFolder;

TEST(AutorunEntry, LiesInTheAutostartFolderOfTheConfigurationHome)
{
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/x/conf");
        EXPECT_EQ(AutorunEntryPath(), fs::path("/x/conf/autostart/Zentrik.desktop"));
    }
    {
        ScopedEnv config("XDG_CONFIG_HOME", "relative/is/ignored");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(AutorunEntryPath(), fs::path("/home/someone/.config/autostart/Zentrik.desktop"));
    }
}

TEST(AutorunEntry, QuotingOfOneExecArgument)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/zentrik/Vantor", R"("/opt/zentrik/Vantor")"},
        {"/home/a b/Vantor", R"("/home/a b/Vantor")"},
        // Quote, backtick and dollar get a backslash; the entry's string escape then doubles
        // every backslash.
        {R"(/q"b`d$/V)", R"("/q\\"b\\`d\\$/V")"},
        {R"(/back\slash/V)", R"("/back\\\\slash/V")"},
        {"/100%/V", R"("/100%%/V")"},
        {"/it's (mine) & yours; ~#*?<>|/V", R"("/it's (mine) & yours; ~#*?<>|/V")"},
        {"/line\nbreak\tand tab/V", R"("/line\nbreak\tand tab/V")"},
        {"/Zeit für Ühr/V", "\"/Zeit für Ühr/V\""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(QuoteExecArgument(in), out) << in;
    EXPECT_EQ(QuoteExecArgument("/bell\a/V"), std::nullopt) << "control characters cannot be said";
    EXPECT_EQ(QuoteExecArgument("/latin1\xfc/V"), std::nullopt) << "an entry is UTF-8";
}

TEST(AutorunEntry, WrittenWholeIntoAFolderMadeForIt)
{
    TempFolder root("zentrik-autorun");
    const fs::path entry = root / "config" / "autostart" / "Zentrik.desktop";
    ASSERT_TRUE(WriteAutorunEntry(entry, "/opt/my clock/Vantor"));
    EXPECT_EQ(ReadBytes(entry), "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Zentrik\n"
                                "Exec=\"/opt/my clock/Vantor\"\n"
                                "Terminal=false\n");
    struct stat st {};
    ASSERT_EQ(::stat(entry.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // Written again over an older one; nothing else is left in the folder.
    std::ofstream(entry) << "[Desktop Entry]\nExec=/old/Vantor\n";
    ASSERT_TRUE(WriteAutorunEntry(entry, "/new/Vantor"));
    EXPECT_NE(ReadBytes(entry).find("Exec=\"/new/Vantor\"\n"), std::string::npos);
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(entry.parent_path()))
        ++files;
    EXPECT_EQ(files, 1);

    // A path no entry can name writes nothing and keeps what was there.
    EXPECT_FALSE(WriteAutorunEntry(entry, "/bad\x01/Vantor"));
    EXPECT_NE(ReadBytes(entry).find("Exec=\"/new/Vantor\"\n"), std::string::npos);
}

// A link in the entry's place (one that leads to a file, or one whose target is missing) is
// replaced by the entry, never written through: the file it leads to stays as it was, and a
// missing one is not made. A linked autostart folder is the user's own arrangement: the entry is
// written into the folder it leads to.
TEST(AutorunEntry, WrittenAsAFileOfItsOwnNeverThroughALink)
{
    TempFolder root("zentrik-autorun");
    const fs::path outside = root / "home";
    fs::create_directories(outside);
    std::ofstream(outside / ".bash_profile") << "keep me";
    const fs::path autostart = root / "config" / "autostart";
    fs::create_directories(autostart);
    const fs::path entry = autostart / "Zentrik.desktop";

    for (const fs::path& target : {outside / ".bash_profile", outside / ".profile"}) {
        SCOPED_TRACE(target);
        fs::remove(entry);
        fs::create_symlink(target, entry);
        ASSERT_TRUE(WriteAutorunEntry(entry, "/opt/zentrik/Vantor"));
        struct stat st {};
        ASSERT_EQ(::lstat(entry.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_NE(ReadBytes(entry).find("Exec=\"/opt/zentrik/Vantor\"\n"), std::string::npos);
    }
    EXPECT_EQ(ReadBytes(outside / ".bash_profile"), "keep me");
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside / ".profile")));

    const fs::path dotfiles = root / "dotfiles" / "autostart";
    fs::create_directories(dotfiles);
    fs::remove_all(autostart);
    fs::create_directory_symlink(dotfiles, autostart);
    ASSERT_TRUE(WriteAutorunEntry(entry, "/opt/zentrik/Vantor"));
    EXPECT_TRUE(fs::is_symlink(autostart));
    EXPECT_NE(ReadBytes(dotfiles / "Zentrik.desktop").find("Exec="), std::string::npos);
}

TEST(AutorunEntry, RemovingIsNoErrorWhenMissingAndNeverFollowsALink)
{
    TempFolder root("zentrik-autorun");
    const fs::path entry = root / "Zentrik.desktop";
    EXPECT_TRUE(RemoveAutorunEntry(entry));
    EXPECT_TRUE(RemoveAutorunEntry(root / "no such folder" / "Zentrik.desktop"));

    const fs::path elsewhere = root / "keep.desktop";
    std::ofstream(elsewhere) << "x";
    fs::create_symlink(elsewhere, entry);
    EXPECT_TRUE(RemoveAutorunEntry(entry));
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
    EXPECT_TRUE(fs::exists(elsewhere));

    fs::create_directory(entry);
    EXPECT_FALSE(RemoveAutorunEntry(entry)) << "a folder by that name is not ours to remove";
    EXPECT_TRUE(fs::is_directory(entry));
}

// The real test of the quoting: the launcher the session uses starts the clock from the entry.
TEST(AutorunEntry, TheSessionsLauncherStartsTheClockFromFoldersWithAnyName)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "gio is not installed";
    TempFolder root("zentrik-autorun");
    const fs::path marker = root / "started";
    const std::string folders[] = {
        "plain",       "with blanks", R"(odd "quoted" `tick` $HOME \back 100% it's (x) & y; #1)",
        "equals=sign", "100% sure",
    };
    for (const std::string& name : folders) {
        SCOPED_TRACE(name);
        const fs::path folder = root / name;
        fs::create_directories(folder);
        const fs::path clock = folder / "Vantor";
        std::ofstream(clock) << "#!/bin/sh\nprintf '%s' \"$0\" > '" << marker.string() << "'\n";
        fs::permissions(clock, fs::perms::owner_all);
        fs::remove(marker);

        const fs::path entry = root / "autostart" / "Zentrik.desktop";
        ASSERT_TRUE(WriteAutorunEntry(entry, clock));
        QProcess gio;
        gio.start(QStringLiteral("gio"), {QStringLiteral("launch"), QString::fromStdString(entry)});
        ASSERT_TRUE(gio.waitForFinished(20000));
        EXPECT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(marker); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadBytes(marker) == clock.string(); }, 2000))
            << ReadBytes(marker);
    }
}

} // namespace
} // namespace zentrik::panel::testing
