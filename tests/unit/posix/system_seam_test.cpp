// The kit's failure branches, reached by making one system call fail through the seam: what a
// full disk, a signal, a failing rename or a failing close leave behind.
#include "platform/posix/posix.h"
#include "platform/posix/system_calls_p.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentrik::platform::posix {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// What the fake calls below do; reset by each test's fixture.
struct Script {
    int interruptions = 0;           // calls that fail with EINTR before the real one runs
    std::size_t writeChunk = 0;      // a write takes at most this much (0: all)
    std::size_t roomLeft = SIZE_MAX; // bytes a write may still store before ENOSPC
    // Nonzero: rename fails with this errno before the real rename runs, so neither file is
    // touched.
    int renameError = 0;
    // Nonzero: the real close still runs and releases the descriptor, then this errno is reported.
    int closeError = 0;
    // Nonzero: readlink fails with this errno before the real call, so where a path or descriptor
    // leads stays unknown.
    int readlinkError = 0;
    bool realpathAsGiven = false; // realpath says the path is already real (a racing swap)
    // Nonzero: eventfd fails with this errno, so no counter descriptor is made.
    int eventfdError = 0;
    // Nonzero: sigaction fails before the real call, so the signal's disposition stays exactly as
    // it was.
    int sigactionError = 0;
    // Nonzero: the real bind runs first and makes the socket file, then this errno is reported
    // anyway.
    int bindError = 0;
    // Nonzero: listen fails with this errno on a socket that is already bound.
    int listenError = 0;
    int connectBusy = 0; // connects refused with EAGAIN (a full queue) before the real one; -1: all
    // Nonzero: returned as posix_spawn's own result rather than through errno, as posix_spawn
    // reports its errors.
    int spawnError = 0;
    // Incremented by every call that goes through Interrupted, whether or not that call is failed.
    int calls = 0;
};
// The lambdas in Faulty capture nothing, so they reach the script through this global; the fixture
// resets it before each test.
Script script;

// Shared gate for the calls that must be retried on EINTR: each gated call consumes one scripted
// interruption and fails with EINTR. One counter serves all gated call types, so with
// interruptions = 3 the next three gated calls fail, whichever they are, and the fourth reaches
// the real one.
bool Interrupted()
{
    ++script.calls;
    if (script.interruptions > 0) {
        --script.interruptions;
        errno = EINTR;
        return true;
    }
    return false;
}

// Starts from the real table and replaces each entry with a wrapper that consults the script and
// otherwise forwards to RealSystemCalls(). A fault therefore appears only where a script field is
// set, and every other call behaves as on the real system.
SystemCalls Faulty()
{
    SystemCalls calls = RealSystemCalls();
    calls.open = [](const char* path, int flags, mode_t mode) {
        return Interrupted() ? -1 : RealSystemCalls().open(path, flags, mode);
    };
    calls.read = [](int fd, void* buffer, std::size_t size) -> ssize_t {
        return Interrupted() ? -1 : RealSystemCalls().read(fd, buffer, size);
    };
    calls.write = [](int fd, const void* buffer, std::size_t size) -> ssize_t {
        if (Interrupted())
            return -1;
        // A chunk limit turns one large write into several short ones: 100000 bytes with a
        // 777-byte chunk take 129 writes, 128 full ones and a last one of 544 bytes.
        if (script.writeChunk != 0)
            size = std::min(size, script.writeChunk);
        // With no room at all the write fails at once; with some room it is first cut to what
        // fits. With roomLeft = 4096, a 50000-byte write stores 4096 bytes, and the next call gets
        // ENOSPC.
        if (script.roomLeft == 0) {
            errno = ENOSPC;
            return -1;
        }
        size = std::min(size, script.roomLeft);
        script.roomLeft -= size;
        return RealSystemCalls().write(fd, buffer, size);
    };
    calls.flock = [](int fd, int operation) {
        return Interrupted() ? -1 : RealSystemCalls().flock(fd, operation);
    };
    calls.rename = [](const char* from, const char* to) {
        if (script.renameError != 0) {
            errno = script.renameError;
            return -1;
        }
        return RealSystemCalls().rename(from, to);
    };
    calls.readlink = [](const char* path, char* buffer, std::size_t size) -> ssize_t {
        if (script.readlinkError != 0) {
            errno = script.readlinkError;
            return -1;
        }
        return RealSystemCalls().readlink(path, buffer, size);
    };
    calls.realpath = [](const char* path, char* resolved) -> char* {
        // strdup gives a heap copy, as realpath's own result is. Returning the path unchanged
        // makes a path through a symlink look already resolved, as if the link had been swapped in
        // after the check.
        return script.realpathAsGiven ? ::strdup(path) : RealSystemCalls().realpath(path, resolved);
    };
    calls.eventfd = [](unsigned initial, int flags) {
        if (script.eventfdError != 0) {
            errno = script.eventfdError;
            return -1;
        }
        return RealSystemCalls().eventfd(initial, flags);
    };
    calls.sigaction = [](int signal, const struct sigaction* action, struct sigaction* previous) {
        if (script.sigactionError != 0) {
            errno = script.sigactionError;
            return -1;
        }
        return RealSystemCalls().sigaction(signal, action, previous);
    };
    // The real bind runs first, so the socket file exists on disk when the failure is reported;
    // the listener must then remove it itself.
    calls.bind = [](int fd, const sockaddr* address, socklen_t length) {
        const int rc = RealSystemCalls().bind(fd, address, length);
        if (rc == 0 && script.bindError != 0) {
            errno = script.bindError; // as if it failed after making the file
            return -1;
        }
        return rc;
    };
    calls.listen = [](int fd, int backlog) {
        if (script.listenError != 0) {
            errno = script.listenError;
            return -1;
        }
        return RealSystemCalls().listen(fd, backlog);
    };
    calls.connect = [](int fd, const sockaddr* address, socklen_t length) {
        // Positive values count down until the real connect runs; -1 never reaches zero, so every
        // attempt is refused.
        if (script.connectBusy != 0) {
            if (script.connectBusy > 0)
                --script.connectBusy;
            errno = EAGAIN;
            return -1;
        }
        return RealSystemCalls().connect(fd, address, length);
    };
    calls.accept4 = [](int fd, sockaddr* address, socklen_t* length, int flags) {
        return Interrupted() ? -1 : RealSystemCalls().accept4(fd, address, length, flags);
    };
    calls.send = [](int fd, const void* buffer, std::size_t size, int flags) -> ssize_t {
        return Interrupted() ? -1 : RealSystemCalls().send(fd, buffer, size, flags);
    };
    calls.recv = [](int fd, void* buffer, std::size_t size, int flags) -> ssize_t {
        return Interrupted() ? -1 : RealSystemCalls().recv(fd, buffer, size, flags);
    };
    calls.posix_spawn = [](pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[],
                           char* const envp[]) {
        // posix_spawn returns its error number instead of setting errno, so the fake does the
        // same.
        if (script.spawnError != 0)
            return script.spawnError;
        return RealSystemCalls().posix_spawn(pid, path, actions, attributes, argv, envp);
    };
    calls.waitpid = [](pid_t pid, int* status, int options) {
        return Interrupted() ? -1 : RealSystemCalls().waitpid(pid, status, options);
    };
    calls.close = [](int fd) {
        // The descriptor is gone either way, as with a real failing close.
        const int result = RealSystemCalls().close(fd);
        // When an error is scripted, the real close's result is dropped; EINTR here lets a test
        // check that an interrupted close counts as closed.
        if (script.closeError != 0) {
            errno = script.closeError;
            return -1;
        }
        return result;
    };
    return calls;
}

// Each test starts from an empty script with the faulty table installed for its lifetime. calls is
// declared before seam, which is built from it. dir is made before seam exists, so creating the
// folder goes through the real calls.
class SystemSeam : public ::testing::Test {
protected:
    SystemSeam() { script = Script{}; }
    TempFolder dir;
    const SystemCalls calls = Faulty();
    ScopedSystemCalls seam{calls};
};

// Three interruptions fall on the first gated calls that ReplaceFile makes, and 777-byte chunks
// force many short writes; the file must still hold all 100000 bytes.
TEST_F(SystemSeam, InterruptedCallsAreRetriedAndShortWritesContinued)
{
    const std::string content(100000, 'x');
    script.interruptions = 3;
    script.writeChunk = 777;
    ASSERT_FALSE(ReplaceFile(dir / "f", content));
    EXPECT_EQ(ReadBytes(dir / "f"), content);

    script.interruptions = 2;
    std::error_code ec;
    UniqueFd fd = Open(dir / "f", O_RDONLY, 0, ec);
    ASSERT_TRUE(fd) << ec.message();
    // All four interruptions fall on read; ReadAll must retry through every one and still return
    // the whole content.
    script.interruptions = 4;
    std::string read;
    EXPECT_FALSE(ReadAll(fd.get(), read));
    EXPECT_EQ(read, content);
    EXPECT_EQ(script.interruptions, 0);

    // Five interruptions fall on flock, and Acquire must retry until the real lock is taken.
    script.interruptions = 5;
    const FileLock lock = FileLock::Acquire(std::move(fd), LOCK_EX, std::nullopt, ec);
    EXPECT_TRUE(lock.held()) << ec.message();
}

// One failure case: a label for the test name, a function that sets the script, and the error that
// ReplaceFile must return.
struct Failure {
    const char* what;
    void (*arrange)();
    std::error_code expected;
};

// gtest prints a test parameter through this overload, so test names and failure messages show the
// label rather than raw bytes.
void PrintTo(const Failure& f, std::ostream* os)
{
    *os << f.what;
}

class ReplaceFailure : public SystemSeam, public ::testing::WithParamInterface<Failure> {};

// Whatever step fails, the old contents must survive, and the hidden temporary sibling, named with
// a leading dot and a .tmp suffix, must be gone.
TEST_P(ReplaceFailure, LeavesTheOldFileAndNoTemporary)
{
    const Failure& failure = GetParam();
    WriteBytes(dir / "Vantor.ini", "[Main]\nOpacity=120\n");
    failure.arrange();
    // 50000 bytes is far more than the 4096 the second case allows, so that case fails only after
    // a short write has stored part of the file.
    EXPECT_EQ(ReplaceFile(dir / "Vantor.ini", std::string(50000, 'n')), failure.expected);
    EXPECT_EQ(ReadBytes(dir / "Vantor.ini"), "[Main]\nOpacity=120\n");
    EXPECT_FALSE(fs::exists(dir / ".Vantor.ini.tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Seam, ReplaceFailure,
    ::testing::Values(Failure{"disk full at once", [] { script.roomLeft = 0; },
                              std::error_code(ENOSPC, std::system_category())},
                      Failure{"disk full after a short write", [] { script.roomLeft = 4096; },
                              std::error_code(ENOSPC, std::system_category())},
                      Failure{"rename fails", [] { script.renameError = EXDEV; },
                              std::error_code(EXDEV, std::system_category())},
                      Failure{"close reports a lost write-back", [] { script.closeError = EIO; },
                              std::error_code(EIO, std::system_category())}));

// An EINTR from close is taken as success because the descriptor is already released. Any other
// error is returned, yet the wrapper still lets the descriptor go.
TEST_F(SystemSeam, CloseInterruptedCountsAsClosedAndOtherFailuresAreReported)
{
    std::error_code ec;
    UniqueFd fd = Open(dir / "f", O_WRONLY | O_CREAT, 0600, ec);
    ASSERT_TRUE(fd);
    script.closeError = EINTR;
    EXPECT_FALSE(fd.close());
    EXPECT_FALSE(fd.valid());

    // Reassigning gives fd a fresh descriptor after the first close left it empty.
    fd = Open(dir / "f", O_RDONLY, 0, ec);
    script.closeError = EIO;
    EXPECT_EQ(fd.close(), std::error_code(EIO, std::system_category()));
    EXPECT_FALSE(fd.valid()) << "a failed close still lets the descriptor go";
}

// roomLeft = 10 stores ten of the thirteen bytes, and the next write gets ENOSPC. WriteAll must
// return that error instead of retrying forever, leaving exactly the first ten bytes on disk.
TEST_F(SystemSeam, WriteThatStoresNothingIsAnErrorNotALoop)
{
    std::error_code ec;
    UniqueFd fd = Open(dir / "f", O_WRONLY | O_CREAT, 0600, ec);
    script.roomLeft = 10;
    EXPECT_EQ(WriteAll(fd.get(), "0123456789abc"), std::error_code(ENOSPC, std::system_category()));
    EXPECT_EQ(ReadBytes(dir / "f"), "0123456789");
}

// A folder on the way swapped for a link between the check of the path and the open: the opened
// descriptor shows where it leads, and nothing outside is read.
TEST_F(SystemSeam, ConfinementIsCheckedAgainOnTheOpenedDescriptor)
{
    // skin/sub is a link to outside, so skin/sub/secret really lives outside the folder.
    fs::create_directories(dir / "skin");
    fs::create_directories(dir / "outside");
    WriteBytes(dir / "outside/secret", "secret");
    fs::create_symlink(dir / "outside", dir / "skin/sub");
    std::error_code ec;
    // The folder itself is resolved with the real realpath, before the fake one is switched on.
    const fs::path folder = RealPath(dir / "skin", ec).value();
    // From here realpath returns paths unchanged, so the check on the path passes; only the check
    // on the opened descriptor can see that it leads outside.
    script.realpathAsGiven = true;
    EXPECT_FALSE(OpenRegularFileInside(folder, folder / "sub/secret", FileRules{}, ec).fd);
    EXPECT_EQ(ec, Refusal::OutsideFolder);

    // When the kernel cannot say where the descriptor leads, nothing is read either.
    WriteBytes(dir / "skin/a.png", "inside");
    script.realpathAsGiven = false;
    // With readlink failing, the descriptor's target cannot be confirmed, and the open is refused
    // with readlink's own error.
    script.readlinkError = EACCES;
    EXPECT_FALSE(OpenRegularFileInside(folder, folder / "a.png", FileRules{}, ec).fd);
    EXPECT_EQ(ec, std::error_code(EACCES, std::system_category()));
}

// A watch that cannot be set up says why, leaves the signal as it was, and does not keep the
// signal from being watched later.
TEST_F(SystemSeam, ASignalWatchThatCannotStartChangesNothing)
{
    // A signal no earlier watch in this process had: its counter is made at its first watch.
    static int unwatched = SIGRTMIN + 1;
    // The static counter hands each run of this test a new real-time signal, so repeated runs in
    // one process never reuse a signal already watched; the ASSERT stops the test once the
    // real-time range is used up.
    const int signal = unwatched++;
    ASSERT_LE(signal, SIGRTMAX);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(signal, nullptr, &before), 0);
    std::error_code ec;
    // With eventfd failing, both the watch and a bare EventCounter report EMFILE.
    script.eventfdError = EMFILE;
    EXPECT_FALSE(SignalWatch::Start(signal, ec).active());
    EXPECT_EQ(ec, std::error_code(EMFILE, std::system_category()));
    EXPECT_FALSE(EventCounter::Create(ec).valid());
    EXPECT_EQ(ec, std::error_code(EMFILE, std::system_category()));
    script.eventfdError = 0;

    // sigaction fails before the real call, so the handler read afterwards must be the same as the
    // one read before.
    script.sigactionError = EINVAL;
    EXPECT_FALSE(SignalWatch::Start(signal, ec).active());
    EXPECT_EQ(ec, std::error_code(EINVAL, std::system_category()));
    script.sigactionError = 0;
    struct sigaction after {};
    ASSERT_EQ(::sigaction(signal, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);

    // After both failures, the same signal can still be watched.
    SignalWatch watch = SignalWatch::Start(signal, ec);
    EXPECT_TRUE(watch.active()) << ec.message();
}

TEST_F(SystemSeam, AListenerThatFailsLeavesNoSocketFileBehind)
{
    // The loop tries both failure points: bind failing after it made the socket file, and listen
    // failing after a good bind. Either way the file must be removed. symlink_status looks at the
    // entry itself without following it.
    for (int* error : {&script.bindError, &script.listenError}) {
        *error = EADDRINUSE;
        std::error_code ec;
        EXPECT_FALSE(ListenLocal(dir / "s.sock", 0600, ec));
        EXPECT_EQ(ec, std::error_code(EADDRINUSE, std::system_category()));
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "s.sock")));
        *error = 0;
    }
}

// A listener whose queue of connections is full is waited for, within the patience.
TEST_F(SystemSeam, AFullQueueOfConnectionsIsWaitedForAWhile)
{
    std::error_code ec;
    const UniqueFd listener = ListenLocal(dir / "s.sock", 0600, ec);
    ASSERT_TRUE(listener) << ec.message();
    // Three EAGAIN refusals come before the real connect; within five seconds of patience the
    // connect must succeed and use up all three.
    script.connectBusy = 3;
    EXPECT_TRUE(ConnectLocal(dir / "s.sock", std::chrono::seconds(5), ec)) << ec.message();
    EXPECT_EQ(script.connectBusy, 0);

    // -1 refuses every attempt: with 50 ms of patience, ConnectLocal must give up with EAGAIN, but
    // not before the 50 ms have passed.
    script.connectBusy = -1;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(ConnectLocal(dir / "s.sock", std::chrono::milliseconds(50), ec));
    EXPECT_EQ(ec, std::errc::resource_unavailable_try_again);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(50));
}

TEST_F(SystemSeam, InterruptedSocketCallsAndWaitsAreRetried)
{
    std::error_code ec;
    const UniqueFd listener = ListenLocal(dir / "s.sock", 0600, ec);
    const UniqueFd client = ConnectLocal(dir / "s.sock", std::chrono::seconds(1), ec);
    ASSERT_TRUE(client) << ec.message();
    // Two interruptions are set before each of accept4, send and recv in turn; each call must
    // retry until the real one runs and moves the four bytes.
    script.interruptions = 2;
    const UniqueFd server = Accept(listener.get(), ec);
    ASSERT_TRUE(server) << ec.message();
    script.interruptions = 2;
    EXPECT_EQ(Send(client.get(), "ping", ec), 4u) << ec.message();
    char buffer[8];
    script.interruptions = 2;
    EXPECT_EQ(Receive(server.get(), buffer, sizeof buffer, ec), 4u) << ec.message();
    EXPECT_EQ(script.interruptions, 0);

    const pid_t child = Spawn("/bin/true", {"true"}, {}, ec);
    ASSERT_GT(child, 0) << ec.message();
    // WaitForExit must retry through both interruptions and still return the child's exit status.
    script.interruptions = 2;
    EXPECT_TRUE(WaitForExit(child).has_value());
    EXPECT_EQ(script.interruptions, 0);
}

TEST_F(SystemSeam, AProgramThatCannotStartGivesTheReason)
{
    // The error comes back as posix_spawn's return value; Spawn must put it into ec and return -1.
    script.spawnError = EAGAIN;
    std::error_code ec;
    EXPECT_EQ(Spawn("/bin/true", {"true"}, {}, ec), -1);
    EXPECT_EQ(ec, std::error_code(EAGAIN, std::system_category()));
}

} // namespace
} // namespace zentrik::platform::posix
