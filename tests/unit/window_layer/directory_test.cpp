// The pieces under the window layer that need no second process: the frame format, the
// directory entry format, the liveness rule and the text comparison.
#include "child_process.h"
#include "helper_process.h"

#include "platform/posix/posix.h"
#include "platform/window_layer/directory_p.h"
#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/windows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zp = zentrik::platform;
namespace dir = zentrik::platform::directory;
namespace wire = zentrik::platform::wire;

namespace {

TEST(WindowFrame, RoundTripsAndRefusesWhatIsNotAFrame)
{
    // Edge values in every field: an all-ones WParam, a negative LParam, and a text with an
    // embedded NUL and a carriage return, which only survive if the text is carried with its
    // length rather than terminated.
    wire::Frame sent;
    sent.Type = wire::Kind::Send;
    sent.Message = zp::WM_SETTEXT;
    sent.Window = 7;
    sent.WParam = 0xFFFFFFFFFFFFFFFFull;
    sent.LParam = -5;
    sent.Text = std::string("a\0b\r", 4);
    const std::string bytes = wire::Encode(sent);
    // Only the four text bytes follow the fixed header; no terminator is added.
    ASSERT_EQ(bytes.size(), wire::kHeaderSize + 4);

    wire::Frame got;
    std::size_t used = 0;
    // Extra "tail" bytes are left alone: used counts only the frame itself, so several frames can
    // be read in turn from one buffer.
    ASSERT_EQ(wire::Decode(bytes + "tail", wire::Reader::Owner, got, used), wire::Parse::Ok);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(got.Type, wire::Kind::Send);
    EXPECT_EQ(got.Message, sent.Message);
    EXPECT_EQ(got.Window, 7u);
    EXPECT_EQ(got.WParam, sent.WParam);
    EXPECT_EQ(got.LParam, -5);
    EXPECT_EQ(got.Text, sent.Text);

    // Each proper prefix, from empty up to one byte short, must ask for more rather than fail or
    // succeed; the failing cut is streamed to name it.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(wire::Decode(bytes.substr(0, cut), wire::Reader::Owner, got, used),
                  wire::Parse::NeedMore)
            << cut;

    // A caller takes replies only; an owner takes no replies.
    EXPECT_EQ(wire::Decode(bytes, wire::Reader::Caller, got, used), wire::Parse::Unknown);
    // Even a refused frame reports its whole size in used, so a reader can skip it and go on with
    // the next one.
    EXPECT_EQ(used, bytes.size());

    // One overwrite of the good encoding: the first width bytes of value's storage copied at
    // offset at, and the result Decode must give for it.
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        std::size_t width;
        wire::Parse expected;
    };
    // Offsets follow the header layout this test relies on: magic at 0, version at 4, kind at 6,
    // text length at 32. A bad kind is Unknown, while a bad magic, version or length is Malformed;
    // both the first length past kMaxText and the largest 32-bit length are refused.
    const Damage damages[] = {
        {"magic", 0, 0x12345678, 4, wire::Parse::Malformed},
        {"version", 4, 2, 2, wire::Parse::Malformed},
        {"kind", 6, 9, 2, wire::Parse::Unknown},
        {"length over the limit", 32, wire::kMaxText + 1, 4, wire::Parse::Malformed},
        {"largest length", 32, 0xFFFFFFFF, 4, wire::Parse::Malformed},
    };
    for (const Damage& d : damages) {
        std::string broken = bytes;
        std::memcpy(broken.data() + d.at, &d.value, d.width);
        EXPECT_EQ(wire::Decode(broken, wire::Reader::Owner, got, used), d.expected) << d.what;
    }
    // Garbage is refused from its first bytes, without waiting for a whole header.
    EXPECT_EQ(wire::Decode("GET ", wire::Reader::Owner, got, used), wire::Parse::Malformed);
}

TEST(WindowDirectoryEntry, RoundTripsAnyCaptionAndRejectsDamagedEntries)
{
    // Captions chosen to test the entry's text encoding: a backquote, a slash, runs of spaces, a
    // carriage return, a tab, a backslash followed by n, a real newline, trailing spaces and an
    // empty caption.
    dir::Entry entry{1234, 987654, {}};
    entry.Windows.push_back({1, 0, "TMainClkXP", "Corvell`s Vantor Clock", std::nullopt});
    entry.Windows.push_back({2, 1, "TCheckBox", "ShowTheSeconds/ LongTimeFormat", true});
    entry.Windows.push_back({6, 1, "TCheckBox", "Date", false});
    entry.Windows.push_back({3, 1, "TButton", "Close    \rClock   ", std::nullopt});
    entry.Windows.push_back({4, 1, "TEdit", "tab\there\\n new\nline ", std::nullopt});
    entry.Windows.push_back({5, 1, "TEdit", "", std::nullopt});
    // Captions that change every second: the entry holds one they had and the mark.
    entry.Windows.push_back({7, 0, "TWinT1", "       16:07:08", std::nullopt, true});
    entry.Windows.push_back({8, 7, "TCheckBox", "ticking", true, true});
    // Serialize then Parse must give back every field of every window, in the same order.
    const std::optional<dir::Entry> parsed = dir::Parse(dir::Serialize(entry));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Pid, 1234);
    EXPECT_EQ(parsed->Start, 987654u);
    ASSERT_EQ(parsed->Windows.size(), entry.Windows.size());
    for (std::size_t i = 0; i < entry.Windows.size(); ++i) {
        EXPECT_EQ(parsed->Windows[i].Id, entry.Windows[i].Id);
        EXPECT_EQ(parsed->Windows[i].Parent, entry.Windows[i].Parent);
        EXPECT_EQ(parsed->Windows[i].ClassName, entry.Windows[i].ClassName);
        EXPECT_EQ(parsed->Windows[i].Caption, entry.Windows[i].Caption);
        EXPECT_EQ(parsed->Windows[i].Checked, entry.Windows[i].Checked);
        EXPECT_EQ(parsed->Windows[i].Changing, entry.Windows[i].Changing) << i;
    }

    const std::string good = dir::Serialize(entry);
    // Each damaged text must be refused whole: empty input, a bare header with pid and start
    // lines, an entry cut before its start line, and window lines with a missing caption, id 0, an
    // unknown backslash escape, a non-numeric id, a check value of 2, an extra field, a changing
    // mark out of place or repeated, an unknown word and an empty last field.
    for (const std::string& damaged :
         {std::string(), std::string("zentrik-window-directory 2\npid\t1\nstart\t1\n"),
          good.substr(0, good.find("start")), good + "w\t9\t1\tTButton\n",
          good + "w\t0\t1\tTButton\tx\n", good + "w\t9\t1\tTButton\tbad\\escape\n",
          good + "w\tx\t1\tTButton\tx\n", good + "w\t9\t1\tTCheckBox\tx\t2\n",
          good + "w\t9\t1\tTCheckBox\tx\t1\t1\n", good + "w\t9\t1\tTCheckBox\tx\tchanging\t1\n",
          good + "w\t9\t1\tTButton\tx\tchanging\tchanging\n", good + "w\t9\t1\tTButton\tx\tlive\n",
          good + "w\t9\t1\tTButton\tx\t\n"})
        EXPECT_FALSE(dir::Parse(damaged)) << damaged;
}

TEST(WindowText, ComparesWholeTextsWithoutRegardToCase)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Case folding must reach beyond ASCII (umlauts, Cyrillic), while letters that only look alike
    // across scripts differ; a trailing space or a shorter prefix never matches, and bytes that
    // are not UTF-8 are compared exactly.
    const Case cases[] = {
        {"TMainClkXP", "tmainclkxp", true},
        {"Corvell`s Vantor Clock", "CORVELL`S VANTOR CLOCK", true},
        {"Ärger Über", "äRGER üBER", true},
        {"Сlock", "сLOCK", true},  // Cyrillic letter first
        {"Сlock", "Clock", false}, // Cyrillic С is not Latin C
        {"Apply", "Apply ", false},
        {"Apply", "Appl", false},
        {"", "", true},
        {"", "x", false},
        {"\xff\xfe", "\xff\xfe", true}, // not UTF-8: byte for byte
        {"\xff", "\xfe", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dir::SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(WindowDirectory, EntriesOfDeadOrReplacedOwnersAreIgnoredAndRemoved)
{
    // XDG_RUNTIME_DIR now names an empty temporary folder, so only entries this test writes are
    // seen.
    zentrik::testing::PrivateRuntime runtime;
    const auto folder = dir::Folder().value();
    const pid_t self = ::getpid();
    const std::uint64_t start = zp::posix::ProcessStartTime(self).value_or(0);
    ASSERT_NE(start, 0u);
    // Pid 0 and pid -1 have no start time; 0 stands for none here.
    EXPECT_EQ(zp::posix::ProcessStartTime(0).value_or(0), 0u);
    EXPECT_EQ(zp::posix::ProcessStartTime(-1).value_or(0), 0u);

    dir::Entry live{self, start, {{1, 0, "TLive", "here", std::nullopt}}};
    // Same pid, another start time: an earlier process whose pid this one has reused.
    dir::Entry reused{self, start - 1, {{1, 0, "TReused", "gone", std::nullopt}}};
    ASSERT_TRUE(dir::Write(folder, live));
    ASSERT_TRUE(dir::Write(folder, reused));
    // An empty file at the stale entry's socket path, which must be removed along with its entry.
    std::ofstream(dir::SocketPath(folder, self, start - 1)) << "";
    // An entry whose content names another owner than its file name is not believed.
    const std::uint64_t initStart = zp::posix::ProcessStartTime(1).value_or(0);
    dir::Entry liar{self, start, {{1, 0, "TLiar", "", std::nullopt}}};
    std::ofstream(dir::EntryPath(folder, 1, initStart)) << dir::Serialize(liar);
    // Files that are no entries are left alone.
    std::ofstream(folder / "notes.txt") << "x";

    // Reading the live entries also deletes the stale entry and its socket file; the single
    // survivor is this process's own entry.
    const std::vector<dir::Entry> entries = dir::LiveEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Windows[0].ClassName, "TLive");
    EXPECT_FALSE(std::filesystem::exists(dir::EntryPath(folder, self, start - 1)));
    EXPECT_FALSE(std::filesystem::exists(dir::SocketPath(folder, self, start - 1)));
    EXPECT_TRUE(std::filesystem::exists(dir::EntryPath(folder, self, start)));

    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
    // Both class and caption match without regard to case.
    EXPECT_TRUE(zp::FindWindow("tlive", "HERE"));
    // Entries that were dropped as dead or as naming another owner are not found either.
    EXPECT_FALSE(zp::FindWindow("TLiar", std::nullopt));
    EXPECT_FALSE(zp::FindWindow("TReused", std::nullopt));

    // The runtime folders are the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Only the owner's permission bits may be set.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(WindowDirectory, AnEntryAloneDoesNotNameAProcessToEnd)
{
    zentrik::testing::PrivateRuntime runtime;
    // A live child that does nothing but wait for a signal: a real pid and start time behind which
    // no socket listens.
    const pid_t bystander = ::fork();
    if (bystander == 0) {
        ::pause();
        ::_exit(0);
    }
    std::uint64_t start = 0;
    // The start time may not be readable at once after fork, so it is tried up to 100 times.
    for (int i = 0; i < 100 && start == 0; ++i)
        start = zp::posix::ProcessStartTime(bystander).value_or(0);
    // An entry in the bystander's name, though it has no socket and published nothing.
    ASSERT_TRUE(dir::Write(dir::Folder().value(),
                           dir::Entry{bystander, start, {{1, 0, "TForged", "x", std::nullopt}}}));
    const zp::HWND forged = zp::FindWindow("TForged", std::nullopt);
    ASSERT_TRUE(forged);
    // A found entry whose owner does not answer yields no owner pid and no reply, though the
    // bystander is alive, so the entry alone never names it.
    EXPECT_EQ(zp::GetWindowThreadProcessId(forged), 0);
    EXPECT_FALSE(zp::SendMessage(forged, zp::WM_CLOSE).has_value());
    EXPECT_TRUE(dir::OwnerAlive(bystander, start));
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);
}

} // namespace

namespace {

// The child blocks in pause until it is killed; the caller must kill and reap it.
pid_t Bystander()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}

// Retries up to 200 times without delay; 0 if the start time never becomes readable.
std::uint64_t StartOf(pid_t pid)
{
    for (int i = 0; i < 200; ++i)
        if (auto start = zp::posix::ProcessStartTime(pid))
            return *start;
    return 0;
}

// Entries are read without blocking, only as our own regular files and within a small size:
// a FIFO, a link to /dev/zero or a huge file in the folder cost the reader nothing.
TEST(WindowDirectory, HostileEntriesNeitherHangNorFloodTheReader)
{
    zentrik::testing::PrivateRuntime runtime;
    const auto folder = dir::Folder().value();
    const pid_t self = ::getpid();
    ASSERT_TRUE(dir::Write(
        folder, dir::Entry{self, StartOf(self), {{1, 0, "TGood", "here", std::nullopt}}}));

    std::vector<pid_t> bystanders;
    for (int i = 0; i < 3; ++i)
        bystanders.push_back(Bystander());
    // Each path names a live bystander, so the reader cannot drop the file as a dead owner's and
    // has to open it.
    const auto path = [&](int i) {
        return dir::EntryPath(folder, bystanders[i], StartOf(bystanders[i]));
    };
    // A FIFO: opening it for reading blocks until a writer appears unless it is opened without
    // blocking.
    ASSERT_EQ(::mkfifo(path(0).c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", path(1).c_str()), 0);
    {
        dir::Entry huge{bystanders[2], StartOf(bystanders[2]), {}};
        // 3 << 20 is 3145728 caption bytes, so the serialized entry is over 3 MiB.
        huge.Windows.push_back({1, 0, "THuge", std::string(3 << 20, 'h'), std::nullopt});
        std::ofstream(path(2), std::ios::binary) << dir::Serialize(huge);
    }

    // LiveEntries runs in a child with a ten-second limit, so a hang or crash gives no value
    // instead of stopping the test run.
    const std::optional<int> found = zentrik::testing::RunInChild(
        [] { return static_cast<int>(dir::LiveEntries().size()); }, std::chrono::seconds(10));
    for (pid_t pid : bystanders) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(found, 1) << "the reader hung, died, or took a hostile entry";
}

// A reply that never comes because the owner let a brand-new connection go (a flood of other
// connections) is asked for once more on a fresh one.
TEST(WindowTransport, ASendResetBeforeItsReplyIsTriedOnceMore)
{
    zentrik::testing::PrivateRuntime runtime;
    const auto folder = dir::Folder().value();
    const pid_t self = ::getpid();
    const std::uint64_t start = StartOf(self);
    ASSERT_TRUE(
        dir::Write(folder, dir::Entry{self, start, {{1, 0, "TFake", "owner", std::nullopt}}}));
    // The test plays the owner: it listens on the socket path that the client derives from this
    // entry.
    const std::string socketPath = dir::SocketPath(folder, self, start);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);

    std::thread owner([listener] {
        auto acceptWithin = [listener](int ms) {
            pollfd p{listener, POLLIN, 0};
            return ::poll(&p, 1, ms) == 1 ? ::accept(listener, nullptr, nullptr) : -1;
        };
        // The first connection is dropped unread once its frame is there: the client sees a
        // reset.
        const int first = acceptWithin(5000);
        // Waiting until the first frame is readable makes the close come after the client's send,
        // not before it.
        pollfd p{first, POLLIN, 0};
        ::poll(&p, 1, 5000);
        ::close(first);
        // A second one is served.
        const int second = acceptWithin(3000);
        // With no second connection within 3 seconds no reply is sent, and the send below cannot
        // return 7.
        if (second < 0)
            return;
        std::string buffer;
        char chunk[256];
        wire::Frame frame;
        std::size_t used = 0;
        // Reads until a whole frame decodes; a closed or failed recv ends the loop early.
        while (wire::Decode(buffer, wire::Reader::Owner, frame, used) == wire::Parse::NeedMore) {
            const ssize_t n = ::recv(second, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        wire::Frame reply;
        reply.Type = wire::Kind::Reply;
        // The status goes in Message and the result in LParam; 7 can only come back through this
        // second connection.
        reply.Message = static_cast<std::uint32_t>(wire::Status::Handled);
        reply.Window = frame.Window;
        reply.LParam = 7;
        const std::string bytes = wire::Encode(reply);
        (void)!::send(second, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ::close(second);
    });
    const zp::HWND window = zp::FindWindow("TFake", "owner");
    ASSERT_TRUE(window);
    EXPECT_EQ(zp::SendMessage(window, zp::WM_SETTEXT, 0, 0, "x"), 7);
    owner.join();
    ::close(listener);
}

} // namespace
