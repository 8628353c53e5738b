// The kit against real files: what a hostile file in place of an expected one gets, links
// followed (or not), locks that give up, replacement that keeps mode and owner, and processes.
#include "platform/posix/posix.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zentrik::platform::posix {
namespace {

namespace fs = std::filesystem;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// A user id given to files with chown when running as root, so that they belong to someone else.
constexpr uid_t kOtherUser = 12345;

TEST(CheckedFiles, OnlyRegularFilesWithinTheRulesAreRead)
{
    TempFolder dir;
    WriteBytes(dir / "plain", "hello");
    WriteBytes(dir / "big", std::string(2000, 'b'));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "plain", dir / "link");
    // This file stays ours unless root hands it to kOtherUser below.
    WriteBytes(dir / "foreign", "planted");
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "foreign").c_str(), kOtherUser, kOtherUser), 0);
    }

    struct Case {
        const char* name;
        FileRules rules;
        std::error_code expected;
    };
    // Every rule set caps files at 1000 bytes. Links are followed unless FollowLinks is off, and
    // ownership is checked only when OwnedBySelf is on.
    const FileRules plain{.MaxBytes = 1000};
    const FileRules noLinks{.MaxBytes = 1000, .FollowLinks = false};
    const FileRules own{.MaxBytes = 1000, .OwnedBySelf = true};
    // A link is read through by default but refused with ELOOP when links are not followed, and
    // the 2000-byte file exceeds the cap. The foreign file is refused as NotOwned only when root
    // could give it away, and it is read normally when ownership is not asked for.
    const Case cases[] = {
        {"plain", plain, {}},
        {"link", plain, {}},
        {"link", noLinks, std::error_code(ELOOP, std::system_category())},
        {"fifo", plain, Refusal::NotRegular}, // and returns at once: no writer is waited for
        {"folder", plain, Refusal::NotRegular},
        {"big", plain, Refusal::TooLarge},
        {"absent", plain, std::error_code(ENOENT, std::system_category())},
        {"foreign", own, root ? std::error_code(Refusal::NotOwned) : std::error_code()},
        {"foreign", plain, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.rules.FollowLinks ? "" : " (no links)")
                     + (c.rules.OwnedBySelf ? " (own)" : ""));
        std::error_code ec;
        const std::optional<std::string> text = ReadRegularFile(dir / c.name, c.rules, ec);
        EXPECT_EQ(ec, c.expected) << ec.message();
        // A text comes back exactly when no error was set.
        EXPECT_EQ(text.has_value(), !c.expected);
    }
    std::error_code ec;
    // A character device is not a regular file either.
    EXPECT_FALSE(ReadRegularFile("/dev/zero", plain, ec));
    EXPECT_EQ(ec, Refusal::NotRegular);
    EXPECT_EQ(ReadRegularFile(dir / "plain", plain, ec).value_or(""), "hello");
}

TEST(CheckedFiles, AFileThatGrowsPastTheLimitWhileReadIsRefused)
{
    // /proc files report size 0 and give more: the limit holds on what is read, not on st_size.
    std::error_code ec;
    EXPECT_FALSE(ReadRegularFile("/proc/self/maps", FileRules{.MaxBytes = 16}, ec));
    EXPECT_EQ(ec, Refusal::TooLarge);
}

// A file is read from a folder only when it lies inside it once every link and ".." is resolved.
TEST(CheckedFiles, ConfinedToAFolderByRealPaths)
{
    TempFolder dir;
    fs::create_directories(dir / "skin/images");
    fs::create_directories(dir / "outside");
    WriteBytes(dir / "skin/images/a.png", "inside");
    WriteBytes(dir / "outside/secret", "secret");
    fs::create_symlink(dir / "outside/secret", dir / "skin/leak");
    fs::create_symlink("images/a.png", dir / "skin/alias");
    fs::create_symlink(dir / "outside", dir / "skin/door");
    ASSERT_EQ(::mkfifo((dir / "skin/fifo").c_str(), 0600), 0);
    std::error_code ec;
    // The folder is resolved first, so the comparison is between real paths on both sides.
    const std::optional<fs::path> folder = RealPath(dir / "skin", ec);
    ASSERT_TRUE(folder) << ec.message();

    struct Case {
        const char* path;
        std::error_code expected;
    };
    // Links and ".." are allowed as long as the resolved file lies inside: alias resolves to
    // images/a.png within the folder, while leak, door and ../outside all resolve outside it.
    const Case cases[] = {
        {"skin/images/a.png", {}},
        {"skin/images/../images/a.png", {}},
        {"skin/alias", {}}, // a link that stays inside
        {"skin/leak", Refusal::OutsideFolder},
        {"skin/door/secret", Refusal::OutsideFolder},
        {"skin/../outside/secret", Refusal::OutsideFolder},
        {"skin", Refusal::OutsideFolder}, // the folder itself is not a file inside it
        {"skin/fifo", Refusal::NotRegular},
        {"skin/absent.png", std::error_code(ENOENT, std::system_category())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // OpenRegularFileInside hands back a descriptor only on success, and ReadChecked then
        // reads through that descriptor under the same size rule.
        const CheckedFile file =
            OpenRegularFileInside(*folder, dir / c.path, FileRules{.MaxBytes = 100}, ec);
        EXPECT_EQ(ec, c.expected) << ec.message();
        EXPECT_EQ(file.fd.valid(), !c.expected);
        if (file.fd) {
            EXPECT_EQ(ReadChecked(file, FileRules{.MaxBytes = 100}, ec).value_or(""), "inside");
        }
    }
}

// Below a folder's descriptor a link is never followed, on the way or at the end: a file is
// looked at and removed in the folder held, and a link is removed itself.
TEST(FolderWalk, NeverFollowsALinkOnTheWayOrAtTheEnd)
{
    TempFolder dir;
    fs::create_directories(dir / "held/sub/deeper");
    fs::create_directories(dir / "outside/sub");
    WriteBytes(dir / "held/sub/file", "inside");
    WriteBytes(dir / "outside/file", "outside");
    WriteBytes(dir / "outside/sub/file", "outside");
    fs::create_directory_symlink(dir / "outside", dir / "held/door");
    fs::create_symlink(dir / "outside/file", dir / "held/sub/link");
    std::error_code ec;
    const UniqueFd held = OpenFolder(dir / "held", ec);
    ASSERT_TRUE(held) << ec.message();

    struct Case {
        const char* path;
        std::error_code stat;   // StatBelow's answer
        std::error_code remove; // RemoveBelow's (not a folder)
    };
    const std::error_code none;
    const std::error_code missing(ENOENT, std::system_category());
    // A linked folder or ".." on the way is refused by both calls. A folder as the final name is
    // found by StatBelow, but RemoveBelow with false refuses it as EISDIR, and a missing name
    // gives ENOENT for both. Order matters: the door/... cases run before the door link itself is
    // removed.
    const Case cases[] = {
        {"door/file", Refusal::LinkedFolder, Refusal::LinkedFolder},
        {"door/sub/file", Refusal::LinkedFolder, Refusal::LinkedFolder},
        {"sub/../../outside/file", Refusal::OutsideFolder, Refusal::OutsideFolder},
        {"/outside/file", Refusal::OutsideFolder, Refusal::OutsideFolder},
        {"sub/deeper", none, std::error_code(EISDIR, std::system_category())},
        {"sub/absent", missing, missing},
        {"sub/link", none, none}, // the link itself
        {"sub/file", none, none},
        {"door", none, none}, // a link to a folder, removed as a link
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        struct stat st {};
        EXPECT_EQ(StatBelow(held.get(), c.path, st), c.stat);
        EXPECT_EQ(RemoveBelow(held.get(), c.path, false), c.remove);
    }
    // The files behind the links are unharmed, and the link to the outside folder is gone itself.
    EXPECT_EQ(ReadBytes(dir / "outside/file"), "outside");
    EXPECT_EQ(ReadBytes(dir / "outside/sub/file"), "outside");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "held/door")));
    // After the loop only sub remains in the held folder, and sub holds only deeper.
    EXPECT_EQ(ListFolder(held.get(), ec), std::vector<std::string>{"sub"});
    const UniqueFd sub = OpenFolderBelow(held.get(), "sub", ec);
    ASSERT_TRUE(sub) << ec.message();
    EXPECT_EQ(ListFolder(sub.get(), ec), std::vector<std::string>{"deeper"});
    // With true the name is removed as a folder. A non-empty one fails with directory_not_empty, a
    // name ending in a slash is refused as invalid_argument, and the empty deeper is removed
    // without error.
    EXPECT_EQ(RemoveAt(held.get(), "sub", true), std::errc::directory_not_empty);
    EXPECT_EQ(RemoveAt(sub.get(), "deeper/", true), std::errc::invalid_argument);
    EXPECT_FALSE(RemoveAt(sub.get(), "deeper", true));

    // The held folder stays the one opened, whatever takes its place under its name.
    fs::rename(dir / "held", dir / "moved");
    // The old name now leads elsewhere through a link, but listings go through the descriptors
    // already held.
    fs::create_directory_symlink(dir / "outside", dir / "held");
    EXPECT_EQ(ListFolder(held.get(), ec), std::vector<std::string>{"sub"});
    // sub is empty now because deeper was removed above.
    EXPECT_EQ(ListFolder(sub.get(), ec), std::vector<std::string>{});
    // Opening by name finds the planted link and refuses it.
    EXPECT_EQ(OpenFolder(dir / "held", ec).valid(), false);
    EXPECT_EQ(ec, Refusal::LinkedFolder);
}

TEST(FileLocks, AHeldLockIsGivenUpOnAfterThePatience)
{
    TempFolder dir;
    WriteBytes(dir / "lock", "");
    std::error_code ec;
    // flock belongs to the open file, so a second open of the same file contends even in one
    // process.
    FileLock first = FileLock::Acquire(Open(dir / "lock", O_RDONLY, 0, ec), LOCK_EX,
                                       std::chrono::milliseconds(100), ec);
    // The first open takes the exclusive lock within its 100 ms of patience.
    ASSERT_TRUE(first.held()) << ec.message();

    const auto before = std::chrono::steady_clock::now();
    // A second open of the same file waits out its full 150 ms and then fails with LockTimedOut.
    FileLock second = FileLock::Acquire(Open(dir / "lock", O_RDONLY, 0, ec), LOCK_EX,
                                        std::chrono::milliseconds(150), ec);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_FALSE(second.held());
    EXPECT_EQ(ec, Refusal::LockTimedOut);
    EXPECT_GE(waited, std::chrono::milliseconds(150));

    FileLock shared = FileLock::Acquire(Open(dir / "lock", O_RDONLY, 0, ec), LOCK_SH,
                                        std::chrono::milliseconds(50), ec);
    EXPECT_FALSE(shared.held()) << "an exclusive lock keeps shared holders out too";

    // Assigning an empty FileLock releases the first lock, so a third exclusive lock succeeds.
    first = FileLock();
    FileLock third = FileLock::Acquire(Open(dir / "lock", O_RDONLY, 0, ec), LOCK_EX,
                                       std::chrono::milliseconds(100), ec);
    EXPECT_TRUE(third.held()) << ec.message();
    // Without a descriptor there is nothing to lock, even with no limit on patience.
    EXPECT_FALSE(FileLock::Acquire(UniqueFd(), LOCK_EX, std::nullopt, ec).held());
}

TEST(Links, ResolvedToTheFileTheyNameEvenWhenItIsMissing)
{
    TempFolder dir;
    fs::create_directory(dir / "real");
    // A relative link is resolved from the folder holding the link, and the chain is followed to
    // its end even though real/target.ini does not exist.
    fs::create_symlink("real/target.ini", dir / "relative");
    fs::create_symlink(dir / "relative", dir / "chain");
    fs::create_symlink(dir / "loop2", dir / "loop1");
    fs::create_symlink(dir / "loop1", dir / "loop2");
    std::error_code ec;
    EXPECT_EQ(ResolveLinks(dir / "chain", ec), dir / "real/target.ini");
    EXPECT_FALSE(ec);
    // A path with no link comes back as it is, existing or not, with no error.
    EXPECT_EQ(ResolveLinks(dir / "plain.ini", ec), dir / "plain.ini");
    EXPECT_FALSE(ec);
    // Two links naming each other never end, so the walk gives up with TooManyLinks.
    ResolveLinks(dir / "loop1", ec);
    EXPECT_EQ(ec, Refusal::TooManyLinks);
}

TEST(Replace, WritesThroughLinksAndKeepsModeAndOwner)
{
    TempFolder dir;
    fs::create_directory(dir / "real");
    fs::create_symlink("real/settings.ini", dir / "link.ini");

    // A dangling link: the target is created, the link stays a link.
    ReplaceOptions options;
    // NewFileMode applies only when the file is created, and the umask still removes bits from it.
    options.NewFileMode = 0640;
    ASSERT_FALSE(ReplaceFile(dir / "link.ini", "one", options));
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "link.ini")));
    EXPECT_EQ(ReadBytes(dir / "real/settings.ini"), "one");
    // The lambda reads the umask by setting it to 0 and restoring the old value at once.
    EXPECT_EQ(
        ModeOf(dir / "real/settings.ini") & 07777, 0640u & ~[] {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }());

    ::chmod((dir / "real/settings.ini").c_str(), 0604);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((dir / "real/settings.ini").c_str(), kOtherUser, kOtherUser), 0);
    }
    // A strict umask of 077 is set around the call to show that an existing file keeps its 0604
    // instead of taking new bits.
    const mode_t saved = ::umask(077);
    const std::error_code ec = ReplaceFile(dir / "link.ini", "two");
    ::umask(saved);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(ReadBytes(dir / "real/settings.ini"), "two");
    EXPECT_TRUE(S_ISLNK(ModeOf(dir / "link.ini")));
    EXPECT_EQ(ModeOf(dir / "real/settings.ini") & 07777, 0604u) << "not the umask's";
    // The owner is checked only as root, the one case in which the file was given to kOtherUser
    // above.
    if (::geteuid() == 0) {
        struct stat st {};
        ::stat((dir / "real/settings.ini").c_str(), &st);
        EXPECT_EQ(st.st_uid, kOtherUser);
    }

    fs::create_directory(dir / "folder.ini");
    // A folder or a FIFO at the name is refused rather than replaced.
    EXPECT_EQ(ReplaceFile(dir / "folder.ini", "x"), Refusal::NotRegular);
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    EXPECT_EQ(ReplaceFile(dir / "fifo.ini", "x"), Refusal::NotRegular);
}

// A file only we may own is replaced whatever was planted in its place, except a folder.
TEST(Replace, WithoutKeepingModeAndOwnerWhatWasPlantedIsReplaced)
{
    TempFolder dir;
    WriteBytes(dir / "victim", "keep");
    fs::create_symlink(dir / "victim", dir / "link");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    ReplaceOptions options;
    // With KeepModeAndOwner off, the name itself gets a new regular file. The link is not written
    // through, so its target keeps its text.
    options.KeepModeAndOwner = false;
    for (const char* name : {"link", "fifo"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReplaceFile(dir / name, "new", options));
        EXPECT_TRUE(S_ISREG(ModeOf(dir / name)));
        EXPECT_EQ(ReadBytes(dir / name), "new");
    }
    EXPECT_EQ(ReadBytes(dir / "victim"), "keep");
    // A folder is still refused and left in place.
    EXPECT_EQ(ReplaceFile(dir / "folder", "new", options), Refusal::NotRegular);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(Replace, SetAsideClearsTheWayForFilesAndFolders)
{
    TempFolder dir;
    WriteBytes(dir / "file", "x");
    fs::create_directories(dir / "folder/inner");
    // SetAside returns no error for a file, for a folder, and for a name that does not exist.
    EXPECT_FALSE(SetAside(dir / "file"));
    EXPECT_FALSE(SetAside(dir / "folder"));
    EXPECT_FALSE(SetAside(dir / "absent"));
    EXPECT_FALSE(fs::exists(dir / "file"));
    EXPECT_FALSE(fs::exists(dir / "folder"));
    // The folder is moved aside with its contents under another name in the same folder, so
    // exactly one entry still contains inner.
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        kept += fs::exists(entry.path() / "inner");
    EXPECT_EQ(kept, 1) << "the folder went aside whole";
}

TEST(Processes, StartTimeNamesOneLiveProcess)
{
    // The test's own process has a start time, and its user is the effective user.
    EXPECT_TRUE(ProcessStartTime(::getpid()).has_value());
    EXPECT_EQ(ProcessUser(::getpid()), ::geteuid());
    // Pid 0 and negative pids name no single process, so they give no start time.
    EXPECT_FALSE(ProcessStartTime(0));
    EXPECT_FALSE(ProcessStartTime(-1));

    // The child ends at once through _exit, so no exit handlers or buffered output copied from the
    // parent run in it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Until it is reaped the child is a zombie: ended, so no start time.
    for (int i = 0; i < 200 && ProcessStartTime(child); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above waits up to 200 × 5 ms = 1 s for the child to end; a zombie already counts as
    // ended.
    EXPECT_FALSE(ProcessStartTime(child));
    ::waitpid(child, nullptr, 0);
    // Once reaped, the pid names no process, so there is neither a start time nor a user.
    EXPECT_FALSE(ProcessStartTime(child));
    EXPECT_FALSE(ProcessUser(child));
}

} // namespace
} // namespace zentrik::platform::posix
