// The owner's socket under abuse: garbage, lies about lengths, half frames, idle and greedy
// clients, and clients of another user. The owner must stay up, answer real clients and do
// nothing that the abuse did not legitimately ask for.
#include "child_process.h"
#include "helper_process.h"

#include "platform/window_layer/directory_p.h"
#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zp = zentrik::platform;
namespace wire = zentrik::platform::wire;
using zentrik::testing::HelperProcess;
using zentrik::testing::PrivateRuntime;

namespace {

class HostileClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        helper = std::make_unique<HelperProcess>();
        const zp::HWND form = zp::FindWindow("TTestForm", std::nullopt);
        ASSERT_TRUE(form);
        socketPath =
            zp::directory::SocketPath(zp::directory::Folder().value(), form.pid, form.ownerStart);
        count = zp::FindWindowEx(form, {}, "TButton", "Count");
        report = zp::FindWindowEx(form, {}, "TButton", "Report");
        edit = zp::FindWindowEx(form, {}, "TEdit", std::nullopt);
    }

    int connectRaw() const
    {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    static void writeRaw(int fd, const std::string& bytes)
    {
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }

    // A real client still gets through, and its press is exactly one click.
    void expectResponsive()
    {
        const int before = helper->Count("click Count");
        ASSERT_TRUE(zp::SendMessage(count, zp::WM_LBUTTONDOWN).has_value());
        ASSERT_TRUE(zp::SendMessage(count, zp::WM_LBUTTONUP).has_value());
        EXPECT_EQ(helper->Count("click Count"), before + 1);
    }

    static std::string frame(wire::Kind kind, std::uint32_t message, std::uint32_t window,
                             std::string text = {})
    {
        wire::Frame f;
        f.Type = kind;
        f.Message = message;
        f.Window = window;
        f.Text = std::move(text);
        return wire::Encode(f);
    }

    PrivateRuntime runtime;
    std::unique_ptr<HelperProcess> helper;
    std::string socketPath;
    zp::HWND count, report, edit;
};

TEST_F(HostileClients, GarbageLiesAndHalfFramesNeitherCrashNorBlockTheOwner)
{
    std::mt19937 random(1234);
    auto bytes = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s)
            c = static_cast<char>(random());
        return s;
    };

    // Random bytes, one burst per connection.
    for (int i = 0; i < 1000; ++i) {
        int fd = connectRaw();
        ASSERT_GE(fd, 0);
        writeRaw(fd, bytes(1 + random() % 200));
        ::close(fd);
    }
    expectResponsive();

    // Lengths beyond the limit, up to the largest the field can hold.
    for (std::uint32_t length : {wire::kMaxText + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::string f = frame(wire::Kind::Send, zp::WM_SETTEXT, edit.id);
        std::memcpy(f.data() + 32, &length, 4);
        int fd = connectRaw();
        writeRaw(fd, f + std::string(1000, 'x'));
        char c;
        EXPECT_EQ(::recv(fd, &c, 1, 0), 0) << "no answer, the connection is closed";
        ::close(fd);
    }
    expectResponsive();

    // Half frames and silent clients, more of them than the owner keeps: they are held open
    // while a real client is served.
    std::vector<int> idle;
    const std::string whole = frame(wire::Kind::Post, zp::WM_LBUTTONUP, count.id);
    for (int i = 0; i < 300; ++i) {
        int fd = connectRaw();
        ASSERT_GE(fd, 0);
        if (i % 2 == 0)
            writeRaw(fd, whole.substr(0, 1 + random() % (whole.size() - 1)));
        idle.push_back(fd);
    }
    expectResponsive();
    for (int fd : idle)
        ::close(fd);
    expectResponsive();

    // Well-formed frames of every kind with messages the form has no use for, on windows that
    // exist and windows that do not; sends whose answers are never read.
    const std::uint32_t known[] = {zp::WM_SETTEXT, zp::WM_CLOSE, zp::WM_LBUTTONDOWN,
                                   zp::WM_LBUTTONUP, wire::kForegroundMessage};
    int greedy = connectRaw();
    for (int i = 0; i < 5000; ++i) {
        std::uint32_t message = random();
        if (std::find(std::begin(known), std::end(known), message) != std::end(known))
            continue;
        std::string f = frame(wire::Kind::Post, message, random() % 40, bytes(random() % 64));
        const std::uint16_t kind = static_cast<std::uint16_t>(random() % 5);
        std::memcpy(f.data() + 6, &kind, 2);
        if (::send(greedy, f.data(), f.size(), MSG_NOSIGNAL) != ssize_t(f.size()))
            break; // the owner let this client go: fine
    }
    ::close(greedy);
    expectResponsive();

    // Neither the form nor its controls were changed by any of it.
    EXPECT_TRUE(zp::FindWindow("TTestForm", "Helper Form"));
    EXPECT_EQ(helper->Count("closequery"), 0);
    EXPECT_EQ(helper->Count("toggled"), 0);
    EXPECT_EQ(helper->Count("text "), 0);
    EXPECT_EQ(helper->Count("click Count"), 5);

    ASSERT_TRUE(zp::SendMessage(report, zp::WM_LBUTTONDOWN).has_value());
    ASSERT_TRUE(zp::SendMessage(report, zp::WM_LBUTTONUP).has_value());
    const std::vector<std::string>& lines = helper->Lines();
    const std::string last = lines.back();
    ASSERT_EQ(last.rfind("dropped ", 0), 0u) << last;
    EXPECT_GE(std::stoull(last.substr(8)), 1000u);
}

TEST_F(HostileClients, TextsUpToTheLimitArriveAndLongerOnesAreRefused)
{
    const std::string longest(wire::kMaxText, '7');
    EXPECT_EQ(zp::SendMessage(edit, zp::WM_SETTEXT, 0, 0, longest), 1);
    EXPECT_TRUE(helper->WaitFor("text 7777"));
    EXPECT_FALSE(zp::SendMessage(edit, zp::WM_SETTEXT, 0, 0, longest + "7").has_value());
    EXPECT_EQ(helper->Count("text "), 1);
    expectResponsive();
}

TEST_F(HostileClients, AnotherUsersClientIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const std::string press = frame(wire::Kind::Send, zp::WM_LBUTTONDOWN, count.id)
                              + frame(wire::Kind::Send, zp::WM_LBUTTONUP, count.id);

    // The child reports: 10 cannot connect, 20 connected but got no answer, 30 got an answer.
    auto asNobody = [&] {
        return zentrik::testing::RunInChild([&] {
                   if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                       return 1;
                   int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                   sockaddr_un address{};
                   address.sun_family = AF_UNIX;
                   std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
                   if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                       return 10;
                   if (::send(fd, press.data(), press.size(), MSG_NOSIGNAL) < 0)
                       return 20;
                   char answer[64];
                   return ::recv(fd, answer, sizeof answer, 0) > 0 ? 30 : 20;
               })
            .value_or(-1);
    };

    // The runtime folder keeps others out.
    EXPECT_EQ(asNobody(), 10);

    // Even with the folders and the socket opened to everybody, the owner checks who connects.
    const std::string zentrik = runtime.Path() + "/zentrik";
    for (const std::string& folder : {runtime.Path(), zentrik, zentrik + "/windows"})
        ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socketPath.c_str(), 0777), 0);
    EXPECT_EQ(asNobody(), 20);
    EXPECT_EQ(helper->Count("click Count"), 0);
    ASSERT_EQ(::chmod(zentrik.c_str(), 0700), 0);
    ASSERT_EQ(::chmod((zentrik + "/windows").c_str(), 0700), 0);
    expectResponsive();
}

} // namespace

namespace {

// Another client connecting and closing in a loop must not cost a legitimate client its
// message: a connection is never let go before it had its chance to send a frame, and a client
// tries once more when its new connection is reset before the first reply.
TEST_F(HostileClients, ConnectionChurnDoesNotLoseMessages)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> churners;
    // Enough churners to keep the owner's queue of new connections full, so it takes them in
    // batches and reaches its limit of connections with some it has not yet read from.
    for (int i = 0; i < 12; ++i)
        churners.emplace_back([&] {
            while (!stop)
                if (const int fd = connectRaw(); fd >= 0)
                    ::close(fd);
        });
    int failed = 0;
    for (int i = 0; i < 100; ++i) {
        // Each call on a thread of its own: a new connection each time, as each zentrik-msg is.
        const bool done =
            std::async(std::launch::async, [&, i] {
                return zp::SendMessage(edit, zp::WM_SETTEXT, 0, 0, "churn " + std::to_string(i))
                    .has_value();
            }).get();
        failed += !done;
    }
    stop = true;
    for (std::thread& t : churners)
        t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(helper->Count("text churn"), 100);
    expectResponsive();
}

} // namespace

namespace {

// A client that takes a moment for its first frame is not let go for it, even while a crowd of
// silent connections has the owner at its limit.
TEST_F(HostileClients, ANewConnectionIsNotLetGoBeforeItsFirstFrame)
{
    const int slow = connectRaw();
    ASSERT_GE(slow, 0);
    std::vector<int> crowd;
    for (int i = 0; i < 100; ++i)
        crowd.push_back(connectRaw());
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the owner takes them all in
    const std::string settext = frame(wire::Kind::Send, zp::WM_SETTEXT, edit.id, "slow");
    EXPECT_EQ(::send(slow, settext.data(), settext.size(), MSG_NOSIGNAL), ssize_t(settext.size()));
    pollfd p{slow, POLLIN, 0};
    char answer[64];
    EXPECT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_GT(::recv(slow, answer, sizeof answer, MSG_DONTWAIT), 0) << "let go unanswered";
    EXPECT_TRUE(helper->WaitFor("text slow"));
    ::close(slow);
    for (int fd : crowd)
        ::close(fd);
    expectResponsive();
}

} // namespace
