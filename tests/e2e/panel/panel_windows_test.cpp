// The staged panel's windows as another program sees them through zentrik-msg: the captions
// `list` prints are the ones the other commands take back, and the main window's caption, the
// title clock that changes every second, is found by its current text without the window
// directory being written every second.
#include "dialdeck_fixture.h"

#include <set>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;
using PanelWindowsE2E = DialdeckE2E;

// The caption of the first line of `list` that starts with `lead`, as printed, without its
// quotes.
std::optional<std::string> ListedCaption(const std::string& list, const std::string& lead)
{
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(lead, 0) != 0)
            continue;
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        if (open == std::string::npos || close == open)
            return std::nullopt;
        return line.substr(open + 1, close - open - 1);
    }
    return std::nullopt;
}

// Whatever is done to the files in a folder from now on: created, written, renamed, removed or
// changed in its attributes.
class FolderWatch {
public:
    explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ok_ = fd_ >= 0
              && ::inotify_add_watch(fd_, folder.c_str(),
                                     IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO
                                         | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB)
                     >= 0;
    }
    ~FolderWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool ok() const { return ok_; }

    // The names of the files touched since the last call, one per event.
    std::vector<std::string> Touched()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                names.emplace_back(event->len > 0 ? event->name : "");
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    int fd_;
    bool ok_ = false;
};

TEST_F(PanelWindowsE2E, ATwoLineButtonIsPressedWithTheCaptionListPrints)
{
    // Restart starts this stand-in in place of the clock, so that its click shows.
    WriteLoggingStandIns({"Vantor"});
    Child panel = StartPanel();
    ASSERT_TRUE(WaitReady(panel));
    const std::string list = Msg({"list"}).out;
    const std::optional<std::string> close = ListedCaption(list, "    TButton \"Close ");
    const std::optional<std::string> restart = ListedCaption(list, "    TButton \"Restart ");
    ASSERT_EQ(close, "Close    \\nClock   ") << list;
    ASSERT_EQ(restart, "Restart  \\nClock ") << list;

    EXPECT_EQ(Msg({"press", "TWinT1", "-", "TButton", *close}).exitCode, 0);
    EXPECT_EQ(Msg({"press", "TWinT1", "-", "TButton", *restart}).exitCode, 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const std::string& line : Log())
                if (line.rfind("Vantor|", 0) == 0)
                    return true;
            return false;
        },
        10s))
        << "the press on Restart did not start the clock";
    EXPECT_TRUE(panel.Running());
}

TEST_F(PanelWindowsE2E, TheTitleClockIsFoundByItsCaptionWithoutAWriteEverySecond)
{
    Child panel = StartPanel();
    ASSERT_TRUE(WaitReady(panel));
    const fs::path folder = runtime_ / "zentrik" / "windows";
    fs::path entry;
    for (const fs::directory_entry& file : fs::directory_iterator(folder))
        if (file.path().extension() == ".win"
            && file.path().filename().string().rfind(std::to_string(panel.Pid()) + "-", 0) == 0)
            entry = file.path();
    ASSERT_FALSE(entry.empty()) << "the panel has no entry in " << folder;

    // The first changes of the caption, as the title clock starts, may be written: a bounded
    // spell from the panel being ready, after which nothing more may be.
    std::this_thread::sleep_for(3s);
    FolderWatch watch(folder);
    ASSERT_TRUE(watch.ok());
    struct stat before {};
    ASSERT_EQ(::stat(entry.c_str(), &before), 0);
    const std::optional<std::string> first = ListedCaption(Msg({"list"}).out, "TWinT1 \"");
    ASSERT_TRUE(first);

    // A minute of title clock, a little more than the time after which a caption that stopped
    // changing goes back into the entry. Now and then another program finds the window by the
    // caption it shows now (listed and looked up within the same second, in a few tries).
    const std::string pid = std::to_string(panel.Pid()) + "\n";
    const auto end = std::chrono::steady_clock::now() + 65s;
    int lookups = 0, found = 0;
    std::string last;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5s);
        ++lookups;
        for (int tries = 0; tries < 3; ++tries) {
            const std::optional<std::string> now = ListedCaption(Msg({"list"}).out, "TWinT1 \"");
            ASSERT_TRUE(now);
            last = *now;
            if (Msg({"pid", "TWinT1", *now}).out == pid) {
                ++found;
                break;
            }
        }
    }
    EXPECT_EQ(found, lookups) << "the current caption was not found";
    EXPECT_NE(last, *first) << "the title clock did not run";
    EXPECT_EQ(Msg({"pid", "TWinT1", *first}).exitCode, 1)
        << "a caption of a minute ago is still found";

    const std::vector<std::string> touched = watch.Touched();
    std::set<std::string> names(touched.begin(), touched.end());
    std::string named;
    for (const std::string& name : names)
        named += " " + name;
    EXPECT_EQ(touched.size(), 0u) << "changes in the window folder, to" << named;
    struct stat after {};
    ASSERT_EQ(::stat(entry.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the entry was replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_TRUE(panel.Running());
}

} // namespace
} // namespace zentrik::testing
