// The kit's descriptors for an event loop (counters, signals, local sockets) and the programs it
// starts, against the real system.
#include "platform/posix/posix.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentrik::platform::posix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ModeOf;
using testing::TempFolder;

// Polls once with a zero timeout, so it only tells whether data is waiting now and never blocks.
bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

TEST(EventCounters, CountUpUntilTakenAndAreReadableMeanwhile)
{
    std::error_code ec;
    const EventCounter counter = EventCounter::Create(ec);
    ASSERT_TRUE(counter.valid()) << ec.message();
    EXPECT_FALSE(Readable(counter.fd()));
    // Taking from an untouched counter returns 0 at once rather than blocking, and each Take
    // empties the counter: 1 + 2 gives 3, after which it is no longer readable.
    EXPECT_EQ(counter.Take(), 0u);
    counter.Add();
    counter.Add(2);
    EXPECT_TRUE(Readable(counter.fd()));
    EXPECT_EQ(counter.Take(), 3u);
    EXPECT_FALSE(Readable(counter.fd()));
}

// A watched signal only counts; the earlier handling comes back with the watch's end.
TEST(SignalWatches, ASignalBecomesAReadableCountAndTheOldHandlingReturns)
{
    // SIGUSR1 is set to be ignored first, so the test can tell that exactly this handling comes
    // back once the watch ends.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &saved), 0);
    {
        std::error_code ec;
        SignalWatch watch = SignalWatch::Start(SIGUSR1, ec);
        ASSERT_TRUE(watch.active()) << ec.message();
        EXPECT_FALSE(Readable(watch.fd()));
        ::raise(SIGUSR1);
        ::raise(SIGUSR1);
        EXPECT_TRUE(Readable(watch.fd()));
        // Two raises count as two, not one, and the count starts over after each Take.
        EXPECT_EQ(watch.Take(), 2u);
        EXPECT_EQ(watch.Take(), 0u);

        // Only one watch per signal may be active; a second fails with device_or_resource_busy and
        // the first keeps working.
        SignalWatch second = SignalWatch::Start(SIGUSR1, ec);
        EXPECT_FALSE(second.active());
        EXPECT_EQ(ec, std::errc::device_or_resource_busy);
        // Moving hands the watch over: the moved-from object is inactive and the new one keeps
        // counting.
        SignalWatch moved = std::move(watch);
        EXPECT_FALSE(watch.active());
        ::raise(SIGUSR1);
        EXPECT_EQ(moved.Take(), 1u);
        // Signal number 0 is refused as invalid_argument.
        EXPECT_FALSE(SignalWatch::Start(0, ec).active());
        EXPECT_EQ(ec, std::errc::invalid_argument);
    }
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGUSR1, &saved, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << "the handling from before the watch";

    // A new watch starts from nothing, whatever came before it.
    std::error_code ec;
    SignalWatch again = SignalWatch::Start(SIGUSR1, ec);
    ASSERT_TRUE(again.active()) << ec.message();
    EXPECT_EQ(again.Take(), 0u);
}

TEST(LocalSockets, OnlyTheListenerAtThePathIsReachedAndItKnowsWhoConnected)
{
    TempFolder dir;
    const fs::path path = dir / "s.sock";
    std::error_code ec;
    // The socket file gets the mode given. Accept on a listener with no client fails at once with
    // resource_unavailable_try_again, so the listener never blocks.
    UniqueFd listener = ListenLocal(path, 0600, ec);
    ASSERT_TRUE(listener) << ec.message();
    EXPECT_EQ(ModeOf(path) & 07777, 0600u);
    EXPECT_TRUE(S_ISSOCK(ModeOf(path)));
    EXPECT_FALSE(Accept(listener.get(), ec));
    EXPECT_EQ(ec, std::errc::resource_unavailable_try_again) << "nobody waits";

    UniqueFd client = ConnectLocal(path, 100ms, ec);
    ASSERT_TRUE(client) << ec.message();
    // A connect can complete before the server accepts, so the test waits up to 5 s for the
    // listener to turn readable before calling Accept.
    ASSERT_TRUE(
        WaitReady(listener.get(), Readiness::Readable, std::chrono::steady_clock::now() + 5s));
    UniqueFd server = Accept(listener.get(), ec);
    ASSERT_TRUE(server) << ec.message();
    // PeerOf reports the connected process's pid and user, both this test's own because it
    // connected to itself.
    const std::optional<Peer> peer = PeerOf(server.get(), ec);
    ASSERT_TRUE(peer) << ec.message();
    EXPECT_EQ(peer->pid, ::getpid());
    EXPECT_EQ(peer->uid, ::geteuid());

    EXPECT_EQ(Send(client.get(), "hello", ec), 5u);
    char buffer[16];
    EXPECT_EQ(Receive(server.get(), buffer, sizeof buffer, ec), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // An empty read on a live connection returns 0 with resource_unavailable_try_again. That error
    // is what sets it apart from the end of the stream below, where 0 comes with no error.
    EXPECT_EQ(Receive(server.get(), buffer, sizeof buffer, ec), 0u);
    EXPECT_EQ(ec, std::errc::resource_unavailable_try_again) << "a non-blocking socket never waits";
    EXPECT_FALSE(
        WaitReady(server.get(), Readiness::Readable, std::chrono::steady_clock::now() + 10ms));

    client.reset();
    EXPECT_EQ(Receive(server.get(), buffer, sizeof buffer, ec), 0u);
    EXPECT_FALSE(ec) << "the peer's end: no bytes and no error";
    EXPECT_EQ(Send(server.get(), "x", ec), 0u);
    EXPECT_EQ(ec, std::errc::broken_pipe) << "and no SIGPIPE";

    // Nothing listens any more: refused at once, not waited for.
    listener.reset();
    // With no listener a connect fails with connection_refused at once instead of spending its one
    // second.
    EXPECT_FALSE(ConnectLocal(path, 1s, ec));
    EXPECT_EQ(ec, std::errc::connection_refused);
    // A 200-character name does not fit a local socket address, so both connecting and listening
    // refuse it with filename_too_long.
    EXPECT_FALSE(ConnectLocal(dir / std::string(200, 'n'), 1s, ec));
    EXPECT_EQ(ec, std::errc::filename_too_long);
    EXPECT_FALSE(ListenLocal(dir / std::string(200, 'n'), 0600, ec));
    EXPECT_EQ(ec, std::errc::filename_too_long);
}

TEST(Programs, StartedWithoutAShellAndReaped)
{
    TempFolder dir;
    std::error_code ec;
    // The child's folder, its stdin and its exit status.
    const pid_t pid =
        Spawn("/bin/sh",
              {"sh", "-c", "test \"$(pwd)\" = \"$1\" || exit 2; read x && exit 3; exit 7", "sh",
               dir.Path().string()},
              dir.Path(), ec);
    // Spawn returns the child's pid. The arguments reach the program as given, with "sh" filling
    // $0 and the folder path becoming $1 for the script's own check, and the third argument is the
    // working folder.
    ASSERT_GT(pid, 0) << ec.message();
    const std::optional<int> status = WaitForExit(pid);
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 7) << "2: not in its folder; 3: stdin was not empty";
    // A second wait on the same pid gives nothing, since the first already collected its status.
    EXPECT_FALSE(WaitForExit(pid)) << "reaped once";

    // A program that cannot be started is reported to the caller as -1 with
    // no_such_file_or_directory.
    EXPECT_EQ(Spawn(dir / "absent", {"absent"}, {}, ec), -1);
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

} // namespace
} // namespace zentrik::platform::posix
