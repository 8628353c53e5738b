#include "child_process.h"
#include "log_capture.h"
#include "platform/paths.h"
#include "platform/posix/posix.h"
#include "platform/session/atoms.h"
#include "platform/session/atoms_table_p.h"
#include "platform_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace zentrik::platform {
namespace {

using testing::ReadText;
using testing::RunHelper;
using testing::ScopedEnv;
using testing::TempFolder;

// Every test gets a session of its own: the table lives in a private runtime folder.
class AtomsTest : public ::testing::Test {
protected:
    TempFolder runtime;
    ScopedEnv env{"XDG_RUNTIME_DIR", runtime.Path().string()};

    std::filesystem::path tableFile() const { return runtime.Path() / "zentrik" / "atoms"; }
};

TEST_F(AtomsTest, NamesCompareWithoutCaseAndCountReferences)
{
    Atom atom = GlobalAddAtom("Vantor=Ksn12");
    ASSERT_GE(atom, 0xC000);
    EXPECT_EQ(GlobalFindAtom("VANTOR=ksn12"), atom);
    EXPECT_EQ(GlobalAddAtom("vantor=KSN12"), atom); // second reference, same atom

    EXPECT_EQ(GlobalDeleteAtom(atom), 0); // back to one reference
    EXPECT_EQ(GlobalFindAtom("Vantor=Ksn12"), atom);
    EXPECT_EQ(GlobalDeleteAtom(atom), 0); // gone
    EXPECT_EQ(GlobalFindAtom("Vantor=Ksn12"), 0);
    EXPECT_EQ(GlobalDeleteAtom(atom), atom) << "deleting an unknown atom fails and returns it";
}

TEST_F(AtomsTest, ValuesAreStringAtomsAndFreedValuesAreReused)
{
    Atom a = GlobalAddAtom("Halvik_OK!");
    Atom b = GlobalAddAtom("hotkey");
    Atom c = GlobalAddAtom("Ilmar_Halvik");
    EXPECT_EQ(a, 0xC000);
    EXPECT_EQ(b, 0xC001);
    EXPECT_EQ(c, 0xC002);
    EXPECT_EQ(GlobalDeleteAtom(b), 0);
    EXPECT_EQ(GlobalAddAtom("Halvik_OK"), 0xC001);
    EXPECT_EQ(GlobalFindAtom("Ilmar_Halvik"), c);
}

TEST_F(AtomsTest, NamesAtomsCannotHave)
{
    struct Case {
        std::string name;
        Atom expected;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {std::string(256, 'x'), 0},
        {"#123", 123}, // an integer atom is its number, never stored
        {"#49151", 0xBFFF},
        {"#49152", 0}, // not below 0xC000
        {"#0", 0},
        {"#12a", 0},
        {std::string("a\0b", 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlobalAddAtom(c.name), c.expected);
        EXPECT_EQ(GlobalFindAtom(c.name), c.expected);
    }
    EXPECT_GE(GlobalAddAtom(std::string(255, 'x')), 0xC000);
    EXPECT_EQ(GlobalDeleteAtom(123), 0);
}

TEST_F(AtomsTest, AddIfAbsentWinsOnceAndLeavesTheCountAlone)
{
    Atom first = GlobalAddAtomIfAbsent("Vantor=Ksn12");
    ASSERT_NE(first, 0);
    EXPECT_EQ(GlobalAddAtomIfAbsent("VANTOR=KSN12"), 0);
    EXPECT_EQ(GlobalDeleteAtom(first), 0);
    EXPECT_EQ(GlobalFindAtom("Vantor=Ksn12"), 0) << "the losing call must not add a reference";
    EXPECT_NE(GlobalAddAtomIfAbsent("Vantor=Ksn12"), 0);
}

TEST_F(AtomsTest, NamesWithLineBreaksStayOneEntry)
{
    Atom odd = GlobalAddAtom("a\nC001 1 forged");
    ASSERT_NE(odd, 0);
    EXPECT_EQ(GlobalFindAtom("forged"), 0);
    EXPECT_EQ(GlobalFindAtom("a\nC001 1 forged"), odd);
    EXPECT_EQ(GlobalFindAtom("100%"), 0);
    EXPECT_NE(GlobalAddAtom("100%"), 0);
    EXPECT_NE(GlobalFindAtom("100%"), 0);
}

TEST_F(AtomsTest, TableFileIsPrivateAndReadable)
{
    GlobalAddAtom("hotkey");
    struct stat st {};
    ASSERT_EQ(::stat((runtime.Path() / "zentrik").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadText(tableFile()), "zentrik-atoms 1\nC000 1 - hotkey\n");

    // The lock file is ours, private, and stays the one every process locks.
    const auto lockFile = runtime.Path() / "zentrik" / "atoms.lock";
    struct stat lock {};
    ASSERT_EQ(::stat(lockFile.c_str(), &lock), 0);
    EXPECT_EQ(lock.st_mode & 0777, 0600u);
    GlobalAddAtom("other");
    struct stat again {};
    ASSERT_EQ(::stat(lockFile.c_str(), &again), 0);
    EXPECT_EQ(again.st_ino, lock.st_ino);
}

TEST_F(AtomsTest, DamagedTableIsTakenAsEmptyAndReplaced)
{
    const std::vector<std::string> damaged = {
        "",
        "garbage",
        std::string("\0\0\0\xff", 4),
        "zentrik-atoms 1\nC000 1 - torn", // no line end
        "zentrik-atoms 1\nBFFF 1 - low\n",
        "zentrik-atoms 1\nC000 0 - zero\n",
        "zentrik-atoms 1\nC000 1 - a\nC000 1 - b\n",
        "zentrik-atoms 1\nC000 1 - same\nC001 1 - SAME\n",
        "zentrik-atoms 1\nC000 1 - bad%G1\n",
        "zentrik-atoms 1\nC000 1 - \n",
        "zentrik-atoms 1\nC000 1 x.y owner\n",
        "zentrik-atoms 1\nC000 1 0.5 owner\n",
        "zentrik-atoms 1\nC000 1 old-format\n",
        "zentrik-atoms 2\nC000 1 - future\n",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(::testing::PrintToString(text));
        std::filesystem::create_directories(runtime.Path() / "zentrik");
        testing::WriteText(tableFile(), text);
        EXPECT_EQ(GlobalFindAtom("a"), 0);
        EXPECT_EQ(ReadText(tableFile()), "zentrik-atoms 1\n") << "replaced by an empty table";
        EXPECT_EQ(GlobalAddAtom("Halvik_OK!"), 0xC000);
        EXPECT_EQ(GlobalFindAtom("halvik_ok!"), 0xC000);
    }
}

TEST(AtomTableTest, StoredFormRoundTrips)
{
    AtomTable table;
    table.Add("Vantor=Ksn12");
    table.Add("line\r\nbreak");
    table.Add("50% \x7f");
    table.Add("Vantor=Ksn12");
    AtomTable copy;
    ASSERT_TRUE(copy.Parse(table.Serialize()));
    ASSERT_EQ(copy.Entries().size(), 3u);
    EXPECT_EQ(copy.Find("line\r\nbreak"), 0xC001);
    EXPECT_EQ(copy.Find("50% \x7f"), 0xC002);
    EXPECT_EQ(copy.Entries()[0].References, 2u);
    EXPECT_EQ(copy.Serialize(), table.Serialize());
}

TEST(AtomTableTest, OwnersAreStored)
{
    AtomTable table;
    Atom marker = table.Add("Vantor=Ksn12");
    table.Claim(marker, AtomOwner{4242, 987654321ull});
    table.Add("hotkey");
    EXPECT_EQ(table.Serialize(),
              "zentrik-atoms 1\nC000 1 4242.987654321 Vantor=Ksn12\nC001 1 - hotkey\n");
    AtomTable copy;
    ASSERT_TRUE(copy.Parse(table.Serialize()));
    ASSERT_NE(copy.EntryOf(marker), nullptr);
    EXPECT_EQ(copy.EntryOf(marker)->Owner, (AtomOwner{4242, 987654321ull}));
    EXPECT_FALSE(copy.EntryOf(0xC001)->Owner.has_value());
}

TEST(AtomTableTest, FullTableRefusesNewNames)
{
    AtomTable table;
    for (unsigned i = 0; i < 0x4000; ++i)
        ASSERT_EQ(table.Add("n" + std::to_string(i)), 0xC000 + i);
    EXPECT_EQ(table.Add("one more"), 0);
    EXPECT_EQ(table.Add("n5"), 0xC005) << "an existing name still gets a reference";
}

// Two processes see one table: what one adds, the other finds, and a delete is seen by both.
TEST_F(AtomsTest, OneSessionTableAcrossProcesses)
{
    Atom mine = GlobalAddAtom("Vantor=Ksn12");
    auto found = RunHelper({"--atom", "find", "vantor=ksn12"});
    ASSERT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.output, std::to_string(mine));

    auto added = RunHelper({"--atom", "add", "Halvik_OK!"});
    ASSERT_EQ(added.exitCode, 0);
    EXPECT_EQ(std::to_string(GlobalFindAtom("HALVIK_OK!")), added.output);

    auto deleted = RunHelper({"--atom", "delete", "Vantor=Ksn12"});
    ASSERT_EQ(deleted.exitCode, 0);
    EXPECT_EQ(deleted.output, "0");
    EXPECT_EQ(GlobalFindAtom("Vantor=Ksn12"), 0);
}

// An instance marker outlives a killed program only as long as nobody asks: the next
// single-instance check finds its holder gone and takes the name over.
TEST_F(AtomsTest, MarkerOfADeadProcessIsTakenOver)
{
    auto dead = RunHelper({"--atom", "add-if-absent", "Vantor=Ksn12"});
    ASSERT_EQ(dead.exitCode, 0);
    const Atom marker = static_cast<Atom>(std::stoul(dead.output));
    ASSERT_NE(marker, 0);
    EXPECT_EQ(GlobalFindAtom("Vantor=Ksn12"), marker) << "the name itself stays, as on Windows";

    EXPECT_EQ(GlobalAddAtomIfAbsent("Vantor=Ksn12"), marker);
    auto second = RunHelper({"--atom", "add-if-absent", "Vantor=Ksn12"});
    EXPECT_EQ(second.output, "0") << "now held by a live process";
    EXPECT_EQ(GlobalDeleteAtom(marker), 0);
    EXPECT_EQ(GlobalFindAtom("Vantor=Ksn12"), 0) << "one reference after the take-over";
}

TEST_F(AtomsTest, OnlyMarkersOfDeadProcessesAreTakenOver)
{
    // A plain name of a process that has ended is no marker: it stays until deleted.
    ASSERT_EQ(RunHelper({"--atom", "add", "hotkey"}).exitCode, 0);
    EXPECT_EQ(GlobalAddAtomIfAbsent("hotkey"), 0);

    // Our own pid with another start time: an earlier process that had the same pid.
    std::filesystem::create_directories(runtime.Path() / "zentrik");
    testing::WriteText(tableFile(),
                       "zentrik-atoms 1\nC000 1 " + std::to_string(::getpid()) + ".1 Halvik_OK!\n");
    EXPECT_EQ(GlobalAddAtomIfAbsent("Halvik_OK!"), 0xC000);
    EXPECT_EQ(GlobalAddAtomIfAbsent("Halvik_OK!"), 0) << "now it is ours, and we live";
}

// A gate the test holds closed (an exclusive lock) until it opens it for the helpers.
class Gate {
public:
    explicit Gate(const std::filesystem::path& file) : file_(file)
    {
        testing::WriteText(file, "");
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot close the gate");
    }
    ~Gate() { open(); }
    void open()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    std::string path() const { return file_.string(); }

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

// The single-instance check: many processes start at the same moment, exactly one wins.
TEST_F(AtomsTest, AddIfAbsentRacedByManyProcessesHasOneWinner)
{
    const int rounds = 3;
    const int racers = 12;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "Vantor=Ksn12#" + std::to_string(round);
        Gate start(runtime.Path() / ("start" + std::to_string(round)));
        Gate end(runtime.Path() / ("end" + std::to_string(round)));
        int results[2];
        ASSERT_EQ(::pipe2(results, O_CLOEXEC), 0);
        std::vector<testing::Child> racing;
        for (int i = 0; i < racers; ++i) {
            racing.push_back(testing::StartHelper(
                {"--atom", "race", name, start.path(), end.path()}, results[1]));
            ASSERT_GT(racing.back().Pid(), 0);
        }
        ::close(results[1]);
        // Let the racers reach the gate (they wait there in any case), then open it.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        start.open();

        // Every racer has tried once it has printed its result; only then may they end.
        std::string printed;
        char buffer[256];
        ssize_t n;
        while (std::count(printed.begin(), printed.end(), '\n') < racers
               && (n = ::read(results[0], buffer, sizeof buffer)) > 0)
            printed.append(buffer, static_cast<std::size_t>(n));
        ::close(results[0]);
        end.open();

        int winners = 0;
        int losers = 0;
        for (testing::Child& racer : racing) {
            const int code = racer.Wait(std::chrono::seconds(20)).value_or(-1);
            winners += code == 10;
            losers += code == 11;
        }
        EXPECT_EQ(winners, 1);
        EXPECT_EQ(losers, racers - 1);
        EXPECT_NE(GlobalFindAtom(name), 0);
        EXPECT_EQ(GlobalDeleteAtom(GlobalFindAtom(name)), 0);
        EXPECT_EQ(GlobalFindAtom(name), 0) << "exactly one reference was added";
    }
}

// The same inside one process: threads hold no lock of their own, the table's lock serves them.
TEST_F(AtomsTest, AddIfAbsentRacedByThreadsHasOneWinner)
{
    const int racers = 8;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "Halvik_OK!" + std::to_string(round);
        std::latch gate(racers);
        std::atomic<int> winners{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < racers; ++i)
            threads.emplace_back([&] {
                gate.arrive_and_wait();
                winners += GlobalAddAtomIfAbsent(name) != 0;
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(winners.load(), 1);
    }
}

} // namespace
} // namespace zentrik::platform

namespace zentrik::platform {
namespace {

constexpr uid_t kOtherUser = 12345;

std::string InitEntry(std::string_view name)
{
    // pid 1 is alive for as long as the system runs: a marker that names it never goes stale
    // by itself.
    const auto start = posix::ProcessStartTime(1);
    return "zentrik-atoms 1\nC000 1 1." + std::to_string(start.value_or(1)) + " "
           + std::string(name) + "\n";
}

// A lock file another user left in our folder (while it was open) and holds: the table's lock
// is ours alone, so that one is set aside, and a start neither waits for it nor fails.
TEST_F(AtomsTest, ALockFileOfAnotherUserIsSetAsideInsteadOfWaitedFor)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    const auto folder = runtime.Path() / "zentrik";
    std::filesystem::create_directories(folder);
    testing::WriteText(folder / "atoms.lock", "");
    ASSERT_EQ(::chown((folder / "atoms.lock").c_str(), kOtherUser, kOtherUser), 0);
    const int held = ::open((folder / "atoms.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    const auto result = testing::RunInChild([] { return GlobalAddAtom("Halvik_OK!") != 0; },
                                            std::chrono::seconds(4));
    ::close(held);
    EXPECT_EQ(result, 1) << "no atom in time: the start waited on another user's lock";
}

// Our own lock, held by a process that does not let go: the start gives up after a while and
// says why, instead of waiting without a word.
TEST_F(AtomsTest, ALockHeldTooLongIsGivenUpOnWithAReason)
{
    const auto folder = runtime.Path() / "zentrik";
    ASSERT_NE(GlobalAddAtom("hotkey"), 0); // makes the folder and the lock file
    const int held = ::open((folder / "atoms.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto result = testing::RunInChild(
        [] {
            testing::LogCapture log;
            const Atom atom = GlobalAddAtomIfAbsent("Vantor=Ksn12");
            return atom == 0 && log.Count("held it for 5 seconds") == 1 ? 7 : 8;
        },
        std::chrono::seconds(15));
    ::close(held);
    EXPECT_EQ(result, 7);
}

// A table another user planted, naming a live process that is not ours, is not believed: the
// single-instance check wins instead of ending the clock silently.
TEST_F(AtomsTest, ATableOfAnotherUserIsNotBelieved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of another user";
    std::filesystem::create_directories(runtime.Path() / "zentrik");
    testing::WriteText(tableFile(), InitEntry("Vantor=Ksn12"));
    ASSERT_EQ(::chown(tableFile().c_str(), kOtherUser, kOtherUser), 0);
    testing::LogCapture log;
    EXPECT_EQ(GlobalAddAtomIfAbsent("Vantor=Ksn12"), 0xC000);
    EXPECT_EQ(log.Count("ignoring the atom table"), 1) << log.Text();
    struct stat st {};
    ASSERT_EQ(::stat(tableFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid()) << "replaced by a table of our own";
}

// A marker held by a live process of another user is no marker of ours: such an owner cannot
// answer for this user's instance. Run as an ordinary user (setpriv) whose table names pid 1.
TEST_F(AtomsTest, AMarkerHeldByAnotherUsersProcessIsStale)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the helper as another user (setpriv)";
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "setpriv is not installed";
    if (posix::ProcessUser(1) == kOtherUser)
        GTEST_SKIP() << "pid 1 runs as the test's other user";
    const auto folder = runtime.Path() / "zentrik";
    std::filesystem::create_directories(folder);
    testing::WriteText(tableFile(), InitEntry("Vantor=Ksn12"));
    for (const auto& path : {runtime.Path(), folder, tableFile()})
        ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(runtime.Path().c_str(), 0700), 0);

    const std::string helper = testing::HelperProgram().string();
    const testing::RunResult run =
        testing::Run({"/usr/bin/setpriv", "--reuid=12345", "--regid=12345", "--clear-groups",
                      helper, "--atom", "add-if-absent", "Vantor=Ksn12"});
    EXPECT_EQ(run.exitCode, 0);
    const std::string& printed = run.out;
    EXPECT_EQ(printed, std::to_string(0xC000) + "\n") << "the marker of pid 1 was believed";
}

TEST_F(AtomsTest, AFullTableSaysSo)
{
    AtomTable full;
    for (unsigned i = 0; i < 0x4000; ++i)
        full.Add("n" + std::to_string(i));
    std::filesystem::create_directories(runtime.Path() / "zentrik");
    testing::WriteText(tableFile(), full.Serialize());
    testing::LogCapture log;
    EXPECT_EQ(GlobalAddAtom("one more"), 0);
    EXPECT_EQ(GlobalAddAtomIfAbsent("Vantor=Ksn12"), 0);
    EXPECT_EQ(log.Count("the session's atom table is full: all 16384 names are taken"), 2)
        << log.Text();
    EXPECT_EQ(GlobalAddAtom("n5"), 0xC005) << "a name it holds still counts";
}

} // namespace
} // namespace zentrik::platform
