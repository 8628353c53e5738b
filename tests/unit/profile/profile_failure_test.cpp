#include "child_process.h"
#include "platform/posix/system_calls_p.h"
#include "platform/profile/profile.h"
#include "temp_folder.h"
#include "write_error.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace zentrik::platform;
using zentrik::testing::ErrorOf;
using zentrik::testing::ReadBytes;
using zentrik::testing::TempFolder;
using zentrik::testing::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Ways a write can fail; those that rely on permission bits need a user other than root.
struct FailureCase {
    const char* what;
    bool needsOrdinaryUser;
    // Prepares `dir` and returns the settings-file path to write to.
    std::function<fs::path(const fs::path& dir)> prepare;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.what;
}

std::vector<FailureCase> FailureCases()
{
    return {
        {"missing folder", false, [](const fs::path& d) { return d / "absent" / "Vantor.ini"; }},
        {"folder path is a file", false,
         [](const fs::path& d) {
             WriteBytes(d / "Zentrik", "not a folder");
             return d / "Zentrik" / "Vantor.ini";
         }},
        {"settings file is a folder", false,
         [](const fs::path& d) {
             fs::create_directory(d / "Vantor.ini");
             return d / "Vantor.ini";
         }},
        {"read-only file", true,
         [](const fs::path& d) {
             WriteBytes(d / "Vantor.ini", "[A]\nk=0\n");
             fs::permissions(d / "Vantor.ini", fs::perms::owner_read);
             return d / "Vantor.ini";
         }},
        {"read-only folder", true,
         [](const fs::path& d) {
             fs::create_directory(d / "ro");
             WriteBytes(d / "ro" / "Vantor.ini", "[A]\nk=0\n");
             fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
             return d / "ro" / "Vantor.ini";
         }},
    };
}

// Permission bits do not stop root; as root, the write runs in a child that has become an
// ordinary user (nobody) and owns the prepared folder.
std::string ErrorAsOrdinaryUser(const fs::path& dir, const std::function<void()>& write,
                                const fs::path& keepOwner = {})
{
    if (::geteuid() != 0)
        return ErrorOf(write);
    constexpr uid_t kNobody = 65534;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path() != keepOwner)
            (void)::lchown(entry.path().c_str(), kNobody, kNobody);
    (void)::chown(dir.c_str(), kNobody, kNobody);
    return zentrik::testing::RunInChildForText([&] {
               return (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) ? ErrorOf(write)
                                                                         : "(setuid failed)";
           })
        .value_or("(the child did not answer)");
}

class ProfileWriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProfileWriteFailure, RaisesUnableToWriteAndChangesNothing)
{
    const FailureCase& c = GetParam();
    TempFolder dir;
    const fs::path file = c.prepare(dir.Path());
    const std::string before = fs::is_regular_file(file) ? ReadBytes(file) : "";

    auto write = [&] { WritePrivateProfileString("A", "k", "1", file); };
    const std::string error =
        c.needsOrdinaryUser ? ErrorAsOrdinaryUser(dir.Path(), write) : ErrorOf(write);
    EXPECT_EQ(error, "Unable to write to " + file.string()) << c.what;
    if (fs::is_regular_file(file)) {
        EXPECT_EQ(ReadBytes(file), before);
    }
    EXPECT_FALSE(fs::exists(file.parent_path() / ".Vantor.ini.tmp"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWriteFailure, ::testing::ValuesIn(FailureCases()));

// The panel run once with sudo leaves a lock file that belongs to root; the user's own writes
// must still go through.
TEST(ProfileWriteLock, LockFileOfAnotherUserDoesNotBlockWrites)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WritePrivateProfileString("A", "k", "root", file); // makes the lock file, owned by root
    ASSERT_TRUE(fs::exists(dir / ".Vantor.ini.lock"));
    fs::permissions(dir / ".Vantor.ini.lock", fs::perms::owner_read | fs::perms::owner_write
                                                  | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ErrorAsOrdinaryUser(
                  dir.Path(), [&] { WritePrivateProfileString("A", "k", "user", file); },
                  dir / ".Vantor.ini.lock"),
              "(no error)");
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "user");
}

// A full disk, made with the file-size limit (which also binds root): the write fails, the
// file keeps the keys written before, and no partial file replaces it.
TEST(ProfileWriteFailureDiskFull, EarlierKeysStayAndNothingIsHalfWritten)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    IniFile ini(file);
    ini.WriteString("Main", "Opacity", "120");
    ini.WriteString("Main", "Sec", "1");
    const std::string written = ReadBytes(file);

    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = written.size() + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    std::string error = ErrorOf([&] { ini.WriteString("vars", "VVddd", std::string(200, 'm')); });

    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_EQ(error, "Unable to write to " + file.string());
    EXPECT_EQ(ReadBytes(file), written);
    EXPECT_EQ(ini.ReadString("Main", "Opacity", ""), "120");
    EXPECT_FALSE(ini.KeyExists("vars", "VVddd"));
    EXPECT_FALSE(fs::exists(dir / ".Vantor.ini.tmp"));

    ini.WriteString("vars", "VVddd", "fits again");
    EXPECT_EQ(ini.ReadString("vars", "VVddd", ""), "fits again");
}

TEST(ProfileWriteFailureNames, NamesThatCannotBeWrittenAsAskedAreRefused)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    const std::string expected = "Unable to write to " + file.string();
    EXPECT_EQ(ErrorOf([&] { WritePrivateProfileString("A", "k=j", "1", file); }), expected);
    EXPECT_EQ(ErrorOf([&] { WritePrivateProfileString("A", "[k]", "1", file); }), expected);
    EXPECT_EQ(ErrorOf([&] { WritePrivateProfileString("A", ";k", "1", file); }), expected);
    EXPECT_EQ(ErrorOf([&] { WritePrivateProfileString("A", "  ", "1", file); }), expected);
    EXPECT_EQ(ErrorOf([&] { WritePrivateProfileString("", "k", "1", file); }), expected);
    EXPECT_FALSE(fs::exists(file));
}

} // namespace

namespace {

// The disk filling up during a write, made through the system-call seam: the one failure a
// test cannot otherwise make on demand.
const zentrik::platform::posix::SystemCalls& DiskFullCalls()
{
    static const zentrik::platform::posix::SystemCalls calls = [] {
        auto c = zentrik::platform::posix::RealSystemCalls();
        c.write = [](int, const void*, std::size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        return c;
    }();
    return calls;
}

std::error_code CodeOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const ProfileWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + e.File().string());
        return e.code();
    }
    return {};
}

// The text the user reads stays the same; the code tells a full disk from a read-only file.
TEST(ProfileWriteErrorCode, TellsAFullDiskFromAReadOnlyFileAndABadName)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WritePrivateProfileString("A", "k", "0", file);
    {
        zentrik::platform::posix::ScopedSystemCalls full(DiskFullCalls());
        EXPECT_EQ(CodeOf([&] { WritePrivateProfileString("A", "k", "1", file); }),
                  std::errc::no_space_on_device);
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(CodeOf([&] { WritePrivateProfileString("A", "k", "1", file); }),
              std::errc::permission_denied);
    EXPECT_EQ(CodeOf([&] { WritePrivateProfileString("A", "k=", "1", dir / "other.ini"); }),
              std::errc::invalid_argument);
    EXPECT_EQ(CodeOf([&] { WritePrivateProfileString("A", "k", "1", dir / "no" / "x.ini"); }),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "0");
}

} // namespace
