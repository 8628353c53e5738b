// The settings file as somebody else may have left it: read-only, a dangling link, a lock file
// nobody else can open, a FIFO, a huge file. Each gives a clear failure (or works), and none
// hangs the program or costs it more than a bounded amount of work.
#include "child_process.h"
#include "log_capture.h"
#include "platform/profile/profile.h"
#include "temp_folder.h"
#include "write_error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace zentrik::platform;
using zentrik::testing::ErrorOf;
using zentrik::testing::ModeOf;
using zentrik::testing::ReadBytes;
using zentrik::testing::RunInChild;
using zentrik::testing::TempFolder;
using zentrik::testing::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Windows refuses a read-only file to every user; so does the engine, also to root (whose
// access checks always pass).
TEST(ProfileHostile, AReadOnlyFileIsRefusedToEveryUser)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WriteBytes(file, "[A]\nk=0\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ErrorOf([&] { WritePrivateProfileString("A", "k", "1", file); }),
              "Unable to write to " + file.string());
    EXPECT_EQ(ReadBytes(file), "[A]\nk=0\n");
    EXPECT_EQ(ModeOf(file) & 0777, 0444u);
}

// A settings path that is a link to a file that does not exist yet: the write creates the
// target and the link stays.
TEST(ProfileHostile, ADanglingLinkIsWrittenThrough)
{
    TempFolder dir;
    fs::create_directory(dir / "real");
    fs::create_symlink("real/Vantor.ini", dir / "Vantor.ini");
    WritePrivateProfileString("Main", "Opacity", "120", dir / "Vantor.ini");
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "Vantor.ini")));
    EXPECT_EQ(ReadBytes(dir / "real" / "Vantor.ini"), "[Main]\nOpacity=120\n");
    EXPECT_EQ(GetPrivateProfileString("Main", "Opacity", "", dir / "Vantor.ini"), "120");
}

// The lock file is made readable by everybody whatever the umask; and one that only its owner
// can read (left by an older version run with sudo under umask 077) locks nobody out.
TEST(ProfileHostile, ALockFileNobodyElseCanOpenLocksNobodyOut)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    const mode_t saved = ::umask(077);
    WritePrivateProfileString("A", "k", "root", file);
    ::umask(saved);
    EXPECT_EQ(ModeOf(dir / ".Vantor.ini.lock") & 0777, 0644u);

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    fs::permissions(dir / ".Vantor.ini.lock", fs::perms::owner_read | fs::perms::owner_write);
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(dir.Path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    const auto result = RunInChild([&] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return 2;
        return ErrorOf([&] { WritePrivateProfileString("A", "k", "user", file); }) == "(no error)"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "user");
}

// A FIFO in place of the settings file: reading gives the defaults at once and says why;
// writing fails at once with the user's message. Nothing waits for a writer that never comes.
TEST(ProfileHostile, AFifoAsTheSettingsFileNeitherHangsNorIsTakenForAFile)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const auto result = RunInChild(
        [&] {
            zentrik::testing::LogCapture log;
            const bool defaults = GetPrivateProfileString("Main", "Opacity", "155", file) == "155";
            const bool refused =
                ErrorOf([&] { WritePrivateProfileString("Main", "Opacity", "1", file); })
                == "Unable to write to " + file.string();
            const bool said = log.Count("not a regular file") == 1;
            return defaults && refused && said ? 0 : 1;
        },
        std::chrono::seconds(10));
    EXPECT_EQ(result, 0) << "hung, or not refused and explained";
    EXPECT_TRUE(S_ISFIFO(ModeOf(file)));
}

// A settings file far larger than any real one is not parsed and rewritten: it reads as
// missing (with a warning) and cannot be written.
TEST(ProfileHostile, AHugeSettingsFileIsRefused)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    const std::string huge = "[Main]\nOpacity=120\n;" + std::string(kMaxProfileFile, 'x') + "\n";
    WriteBytes(file, huge);
    zentrik::testing::LogCapture log;
    EXPECT_EQ(GetPrivateProfileString("Main", "Opacity", "155", file), "155");
    EXPECT_EQ(GetPrivateProfileString("Main", "Sec", "1", file), "1");
    EXPECT_EQ(log.Count("larger than allowed"), 1) << "said once, not at every key";
    EXPECT_EQ(ErrorOf([&] { WritePrivateProfileString("Main", "Opacity", "1", file); }),
              "Unable to write to " + file.string());
    EXPECT_EQ(ReadBytes(file).size(), huge.size());

    // Just within the limit is fine.
    WriteBytes(file, "[Main]\nOpacity=120\n;" + std::string(kMaxProfileFile - 100, 'x') + "\n");
    EXPECT_EQ(GetPrivateProfileString("Main", "Opacity", "155", file), "120");
}

// A settings file the user cannot read gives the defaults, and the log says so.
TEST(ProfileHostile, AnUnreadableSettingsFileIsReported)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WriteBytes(file, "[Main]\nOpacity=120\n");
    fs::permissions(file, fs::perms::none);
    if (::geteuid() != 0) {
        zentrik::testing::LogCapture log;
        EXPECT_EQ(GetPrivateProfileString("Main", "Opacity", "155", file), "155");
        EXPECT_EQ(log.Count("Permission denied"), 1) << log.Text();
        return;
    }
    constexpr uid_t kNobody = 65534;
    const auto result = RunInChild([&] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            return 2;
        zentrik::testing::LogCapture log;
        const bool defaults = GetPrivateProfileString("Main", "Opacity", "155", file) == "155";
        return defaults && log.Count("cannot read " + file.string()) == 1 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

// A write that changes nothing leaves the file alone: same bytes, same file.
TEST(ProfileHostile, AnUnchangedValueLeavesTheFileUntouched)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WriteBytes(file, "[Main]\n  Opacity = 120 \n");
    struct stat before {};
    ::stat(file.c_str(), &before);
    WritePrivateProfileString("main", "OPACITY", "120", file);
    struct stat after {};
    ::stat(file.c_str(), &after);
    EXPECT_EQ(ReadBytes(file), "[Main]\n  Opacity = 120 \n");
    EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, though nothing changed";
}

} // namespace
