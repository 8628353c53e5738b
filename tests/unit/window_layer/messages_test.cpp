// The window layer between real processes: a helper program publishes a form, this test finds
// its controls and drives them the way the panel drives the clock.
#include "helper_process.h"

#include "platform/posix/posix.h"
#include "platform/window_layer/directory_p.h"
#include "platform/window_layer/windows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace zp = zentrik::platform;
using zentrik::testing::HelperProcess;
using zentrik::testing::PrivateRuntime;
using namespace std::chrono_literals;

namespace {

class WindowMessages : public ::testing::Test {
protected:
    zp::HWND form() { return zp::FindWindow("TTestForm", "Helper Form"); }
    zp::HWND control(const char* className, std::optional<std::string_view> caption)
    {
        return zp::FindWindowEx(form(), zp::HWND{}, className, caption);
    }
    void postedPress(zp::HWND target)
    {
        for (unsigned message :
             {zp::WM_LBUTTONDOWN, zp::WM_LBUTTONDOWN, zp::WM_LBUTTONUP, zp::WM_LBUTTONUP}) {
            ASSERT_TRUE(zp::PostMessage(target, message));
            std::this_thread::yield();
        }
    }
    bool sentPress(zp::HWND target)
    {
        return zp::SendMessage(target, zp::WM_LBUTTONDOWN).has_value()
               && zp::SendMessage(target, zp::WM_LBUTTONUP).has_value();
    }

    PrivateRuntime runtime;
};

TEST_F(WindowMessages, LookupComparesWholeTextsWithoutRegardToCase)
{
    HelperProcess helper;
    struct Case {
        const char* className;
        std::optional<std::string_view> caption;
        bool found;
    };
    const Case windows[] = {
        {"TTestForm", "Helper Form", true}, {"ttestform", "HELPER FORM", true},
        {"TTestForm", std::nullopt, true},  {"TTestForm", "Helper Form ", false},
        {"TTestForm", "Helper", false},     {"TTestFor", "Helper Form", false},
        {"TTestForm", "", false},           {"TMainClkXP", std::nullopt, false},
    };
    for (const Case& c : windows)
        EXPECT_EQ(bool(zp::FindWindow(c.className, c.caption)), c.found)
            << c.className << " / " << (c.caption ? std::string(*c.caption) : "<any>");

    const Case controls[] = {
        {"TButton", "Count", true},
        {"tbutton", "cOUNT", true},
        {"TButton", "Coun", false},
        {"TButton", " Count", false},
        {"TCheckBox", "check one", true},
        {"TButton", "Check One", false}, // a check box is no button
        {"TEdit", std::nullopt, true},
        {"TEdit", "185", true},
        {"TForm", std::nullopt, false},
    };
    for (const Case& c : controls)
        EXPECT_EQ(bool(control(c.className, c.caption)), c.found)
            << c.className << " / " << (c.caption ? std::string(*c.caption) : "<any>");

    EXPECT_EQ(zp::GetWindowThreadProcessId(form()), helper.Pid());
    EXPECT_EQ(zp::GetWindowThreadProcessId(control("TEdit", std::nullopt)), helper.Pid());
}

TEST_F(WindowMessages, ControlsFollowTabOrderAndChildAfterWalksThem)
{
    HelperProcess helper;
    std::vector<std::string> buttons;
    for (zp::HWND after{}; (after = zp::FindWindowEx(form(), after, "TButton", std::nullopt));) {
        for (const zp::WindowInfo& w : zp::EnumWindows())
            for (const zp::WindowInfo& child : w.Children)
                if (child.Handle == after)
                    buttons.push_back(child.Caption);
    }
    EXPECT_EQ(buttons,
              (std::vector<std::string>{"Count", "Sleepy", "Hang", "Temp34", "Worker", "SelfSend",
                                        "Rename", "Crash", "Report", "Drop", "Grow"}));
    const std::vector<zp::WindowInfo> all = zp::EnumWindows();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].ClassName, "TTestForm");
    ASSERT_EQ(all[0].Children.size(), 14u);
    EXPECT_EQ(all[0].Children[9].ClassName, "TCheckBox");
    EXPECT_EQ(all[0].Children[11].ClassName, "TEdit");
    EXPECT_EQ(all[0].Children[11].Caption, "185");
    EXPECT_EQ(all[0].Children[13].Caption, "Grow");
}

TEST_F(WindowMessages, PostedPressIsExactlyOneClickOnTheGuiThread)
{
    HelperProcess helper;
    postedPress(control("TButton", "Count"));
    ASSERT_TRUE(helper.WaitFor("click Count"));
    // A later sent message is handled after the posted ones, so the count is final.
    ASSERT_TRUE(sentPress(control("TButton", "Report")));
    ASSERT_TRUE(helper.WaitFor("dropped"));
    EXPECT_EQ(helper.Count("click Count gui=1"), 1);
    EXPECT_EQ(helper.Count("click Count"), 1);

    // A release without a press is no click; neither is a press without its release.
    ASSERT_TRUE(zp::SendMessage(control("TButton", "Count"), zp::WM_LBUTTONUP));
    ASSERT_TRUE(zp::SendMessage(control("TButton", "Count"), zp::WM_LBUTTONDOWN));
    EXPECT_EQ(helper.Count("click Count"), 1);
}

TEST_F(WindowMessages, SentPressReturnsOnlyAfterTheHandlerRan)
{
    HelperProcess helper;
    const zp::HWND sleepy = control("TButton", "Sleepy");
    ASSERT_TRUE(zp::SendMessage(sleepy, zp::WM_LBUTTONDOWN));
    EXPECT_EQ(helper.Count("click Sleepy"), 0);
    ASSERT_TRUE(zp::SendMessage(sleepy, zp::WM_LBUTTONUP));
    // The handler logged before the owner replied: its line is already in the pipe.
    EXPECT_EQ(helper.Count("click Sleepy done"), 1);
}

TEST_F(WindowMessages, PostedPressTogglesACheckBox)
{
    HelperProcess helper;
    postedPress(control("TCheckBox", "Check One"));
    ASSERT_TRUE(helper.WaitFor("toggled Check One 1"));
    postedPress(control("TCheckBox", "Check One"));
    ASSERT_TRUE(helper.WaitFor("toggled Check One 0"));
    EXPECT_EQ(helper.Count("toggled Check Two"), 0);
}

TEST_F(WindowMessages, SetTextRunsTheChangeHandlerOnTheGuiThreadAndUpdatesTheCaption)
{
    HelperProcess helper;
    const zp::HWND edit = control("TEdit", std::nullopt);
    EXPECT_EQ(zp::SendMessage(edit, zp::WM_SETTEXT, 0, 0, "42"), 1);
    EXPECT_EQ(helper.Count("text 42 gui=1"), 1);
    EXPECT_TRUE(control("TEdit", "42"));
    EXPECT_FALSE(control("TEdit", "185"));
    // The same text again is still a change to the edit's owner.
    EXPECT_EQ(zp::SendMessage(edit, zp::WM_SETTEXT, 0, 0, "42"), 1);
    EXPECT_EQ(helper.Count("text 42 gui=1"), 2);
    // A text with a line break and non-ASCII letters arrives whole.
    EXPECT_EQ(zp::SendMessage(edit, zp::WM_SETTEXT, 0, 0, "Ж\r300"), 1);
    EXPECT_TRUE(helper.WaitFor("text Ж\r300 gui=1", 2s));
}

TEST_F(WindowMessages, ButtonCaptionsAreKeptCurrent)
{
    HelperProcess helper;
    ASSERT_TRUE(sentPress(control("TButton", "Rename")));
    EXPECT_TRUE(control("TButton", "Renamed"));
    EXPECT_FALSE(control("TButton", "Rename"));
}

// A title that shows the time changes every second; rewriting the owner's entry at each change
// would write a file every second for as long as it runs. The entry keeps still while lookups
// and the listing still see the caption of the moment.
TEST_F(WindowMessages, ACaptionThatKeepsChangingIsAskedForInsteadOfRewritten)
{
    HelperProcess helper({"--tick-caption", "50"});
    const std::filesystem::path entryFile = zp::directory::EntryPath(
        *zp::directory::Folder(), helper.Pid(), *zp::posix::ProcessStartTime(helper.Pid()));
    ASSERT_TRUE(helper.WaitFor("tick 5"));
    struct stat before {};
    ASSERT_EQ(::stat(entryFile.c_str(), &before), 0);
    ASSERT_TRUE(helper.WaitFor("tick 25"));
    struct stat after {};
    ASSERT_EQ(::stat(entryFile.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the entry was replaced";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

    // While it ticks: what the listing shows is found (once in a few tries, as the caption may
    // tick in between), and it is recent, not the caption the entry holds.
    int found = 0;
    for (int i = 0; i < 10 && found == 0; ++i) {
        const std::vector<zp::WindowInfo> all = zp::EnumWindows();
        ASSERT_EQ(all.size(), 1u);
        const int shown = std::stoi(all[0].Caption.substr(5));
        EXPECT_GE(shown, 25) << all[0].Caption;
        found += bool(zp::FindWindow("TTestForm", all[0].Caption));
    }
    EXPECT_EQ(found, 1);

    // Stopped, the caption is found exactly, from outside and from the owner's own threads;
    // an earlier one is not.
    const zp::HWND findSelf = zp::FindWindowEx(zp::FindWindow("TTestForm", std::nullopt),
                                               zp::HWND{}, "TButton", "FindSelf");
    ASSERT_TRUE(sentPress(findSelf));
    EXPECT_TRUE(helper.WaitFor("findself gui=1"));
    EXPECT_TRUE(helper.WaitFor("findself worker=1"));
    const zp::HWND window = zp::FindWindow("TTestForm", std::nullopt);
    const std::optional<std::string> caption = zp::GetWindowText(window);
    ASSERT_TRUE(caption);
    EXPECT_EQ(zp::FindWindow("TTestForm", *caption), window);
    EXPECT_FALSE(zp::FindWindow("TTestForm", "Tick 3"));
    EXPECT_EQ(zp::GetWindowText(findSelf), "FindSelf");

    // An owner too busy to answer is judged by the caption its entry holds: the lookup comes
    // back instead of waiting for it.
    const std::vector<zp::directory::Entry> entries = zp::directory::LiveEntries();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries[0].Windows[0].Changing);
    const std::string held = entries[0].Windows[0].Caption;
    ASSERT_NE(held, *caption);
    ASSERT_TRUE(zp::PostPress(zp::FindWindowEx(window, zp::HWND{}, "TButton", "Hang")));
    ASSERT_TRUE(helper.WaitFor("click Hang start"));
    EXPECT_EQ(zp::FindWindow("TTestForm", held), window);
    EXPECT_FALSE(zp::FindWindow("TTestForm", *caption));
}

TEST_F(WindowMessages, ControlsThatGoAwayOrComeLaterAreSeen)
{
    HelperProcess helper;
    const zp::HWND edit = control("TEdit", std::nullopt);
    ASSERT_TRUE(sentPress(control("TButton", "Drop")));
    EXPECT_FALSE(control("TEdit", std::nullopt));
    EXPECT_FALSE(zp::SendMessage(edit, zp::WM_SETTEXT, 0, 0, "1").has_value());
    EXPECT_EQ(zp::GetWindowThreadProcessId(edit), 0);

    ASSERT_TRUE(sentPress(control("TButton", "Grow")));
    zp::HWND grown;
    for (int i = 0; i < 300 && !(grown = control("TCheckBox", "Grown")); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(grown);
    ASSERT_TRUE(sentPress(grown));
    EXPECT_EQ(helper.Count("toggled Grown 1"), 1);
}

TEST_F(WindowMessages, PostToAHungOwnerGivesUpInsteadOfHanging)
{
    HelperProcess helper;
    const zp::HWND hang = control("TButton", "Hang");
    ASSERT_TRUE(zp::PostMessage(hang, zp::WM_LBUTTONDOWN));
    ASSERT_TRUE(zp::PostMessage(hang, zp::WM_LBUTTONUP));
    ASSERT_TRUE(helper.WaitFor("click Hang start"));
    // The owner reads nothing now; its socket fills and a post then reports failure.
    const std::string text(60000, 'x');
    const zp::HWND edit = control("TEdit", std::nullopt);
    int accepted = 0;
    while (accepted < 1000 && zp::PostMessage(edit, zp::WM_SETTEXT, 0, 0, text))
        ++accepted;
    EXPECT_LT(accepted, 1000);
}

TEST_F(WindowMessages, CloseClosesTheWindowAndEndsItsOwner)
{
    HelperProcess helper;
    EXPECT_TRUE(zp::SendMessage(form(), zp::WM_CLOSE).has_value());
    EXPECT_TRUE(helper.WaitFor("closequery accept bymessage=1"));
    const int status = helper.WaitExit();
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(form());
}

TEST_F(WindowMessages, RefusingCloseQueryKeepsTheWindow)
{
    HelperProcess helper({"--refuse-close"});
    EXPECT_TRUE(zp::SendMessage(form(), zp::WM_CLOSE).has_value());
    EXPECT_EQ(helper.Count("closequery refuse bymessage=1"), 1);
    EXPECT_TRUE(form());
    EXPECT_TRUE(sentPress(control("TButton", "Count")));
    // A close to a control is not a close of the form.
    EXPECT_TRUE(zp::SendMessage(control("TButton", "Count"), zp::WM_CLOSE).has_value());
    EXPECT_EQ(helper.Count("closequery"), 1);
}

TEST_F(WindowMessages, DeadOwnerIsNotFoundAndSendsToItFail)
{
    HelperProcess helper;
    const zp::HWND stale = control("TButton", "Count");
    ASSERT_TRUE(stale);
    helper.Kill(SIGKILL);
    ASSERT_NE(helper.WaitExit(), -1);
    EXPECT_FALSE(form());
    EXPECT_TRUE(zp::EnumWindows().empty());
    EXPECT_FALSE(zp::SendMessage(stale, zp::WM_LBUTTONDOWN).has_value());
    EXPECT_FALSE(zp::PostMessage(stale, zp::WM_LBUTTONDOWN));
    EXPECT_EQ(zp::GetWindowThreadProcessId(stale), 0);
    // The dead owner's entry and socket are gone from the runtime folder.
    EXPECT_TRUE(std::filesystem::is_empty(runtime.Path() + "/zentrik/windows"));
}

TEST_F(WindowMessages, DeadOwnerIsNotFoundEvenBeforeItIsReaped)
{
    HelperProcess helper;
    ASSERT_TRUE(form());
    helper.Kill(SIGKILL);
    // A killed child stays a zombie until its parent waits for it; it owns no windows.
    for (int i = 0; i < 200 && form(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(form());
}

TEST_F(WindowMessages, SendFailsWhenTheOwnerDiesWhileHandlingIt)
{
    HelperProcess helper;
    EXPECT_TRUE(zp::SendMessage(control("TButton", "Crash"), zp::WM_LBUTTONDOWN).has_value());
    EXPECT_FALSE(zp::SendMessage(control("TButton", "Crash"), zp::WM_LBUTTONUP).has_value());
}

TEST_F(WindowMessages, SendWaitingForAHungOwnerFailsWhenTheOwnerIsKilled)
{
    HelperProcess helper;
    const zp::HWND hang = control("TButton", "Hang");
    ASSERT_TRUE(zp::SendMessage(hang, zp::WM_LBUTTONDOWN).has_value());
    auto pending =
        std::async(std::launch::async, [hang] { return zp::SendMessage(hang, zp::WM_LBUTTONUP); });
    ASSERT_TRUE(helper.WaitFor("click Hang start"));
    EXPECT_EQ(pending.wait_for(200ms), std::future_status::timeout); // a slow owner is waited for
    helper.Kill(SIGKILL);
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(pending.get().has_value());
}

TEST_F(WindowMessages, TerminateProcessEndsTheOwner)
{
    HelperProcess helper;
    const pid_t owner = zp::GetWindowThreadProcessId(form());
    ASSERT_EQ(owner, helper.Pid());
    EXPECT_TRUE(zp::TerminateProcess(owner, 4));
    const int status = helper.WaitExit();
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(form());
}

TEST_F(WindowMessages, WorkerThreadPostReachesTheGuiThread)
{
    HelperProcess helper;
    ASSERT_TRUE(sentPress(control("TButton", "Worker")));
    ASSERT_TRUE(helper.WaitFor("worker posted 1"));
    ASSERT_TRUE(helper.WaitFor("click Temp34"));
    EXPECT_EQ(helper.Count("click Temp34 gui=1"), 1);
}

TEST_F(WindowMessages, SendFromTheGuiThreadToItsOwnWindowIsHandledInPlace)
{
    HelperProcess helper;
    ASSERT_TRUE(sentPress(control("TButton", "SelfSend")));
    EXPECT_EQ(helper.Count("selfsend 1"), 1);
    EXPECT_EQ(helper.Count("click Count gui=1"), 1);
}

TEST_F(WindowMessages, ForegroundRequestAndUnknownMessagesAreAnswered)
{
    HelperProcess helper;
    EXPECT_TRUE(zp::SetForegroundWindow(form()));
    // Messages the owner has no use for still return, so a sender never hangs on them.
    EXPECT_EQ(zp::SendMessage(control("TButton", "Count"), 0x1234, 5, 6), 0);
    EXPECT_EQ(zp::SendMessage(form(), 0x0112 /* WM_SYSCOMMAND */, 0xF060), 0);
    EXPECT_TRUE(sentPress(control("TButton", "Count")));
    EXPECT_EQ(helper.Count("click Count"), 1);
    EXPECT_EQ(helper.Count("closequery"), 0);
}

TEST_F(WindowMessages, TwoOwnersAreToldApart)
{
    HelperProcess first;
    HelperProcess second({"--class", "TOther", "--caption", "Second"});
    EXPECT_EQ(zp::GetWindowThreadProcessId(zp::FindWindow("TTestForm", std::nullopt)), first.Pid());
    EXPECT_EQ(zp::GetWindowThreadProcessId(zp::FindWindow("TOther", "second")), second.Pid());
    const zp::HWND other = zp::FindWindow("TOther", std::nullopt);
    ASSERT_TRUE(sentPress(zp::FindWindowEx(other, {}, "TButton", "Count")));
    EXPECT_EQ(second.Count("click Count"), 1);
    EXPECT_EQ(first.Count("click Count"), 0);
    EXPECT_EQ(zp::EnumWindows().size(), 2u);
}

} // namespace

namespace {

// A process's own posts to its own windows go through no file: with the socket file removed
// and the runtime folder made unusable, a worker thread's press still reaches the GUI thread.
TEST_F(WindowMessages, OwnPostsDoNotDependOnTheFileSystem)
{
    HelperProcess helper({"--late-worker", "400"});
    const std::filesystem::path zentrik = runtime.Path() + "/zentrik";
    std::filesystem::rename(zentrik, runtime.Path() + "/moved-away");
    std::ofstream(zentrik) << "not a folder";
    ASSERT_TRUE(helper.WaitFor("late worker posted", 5s));
    EXPECT_EQ(helper.Count("late worker posted 1"), 1);
    EXPECT_TRUE(helper.WaitFor("click Temp34 gui=1", 5s));
    EXPECT_EQ(helper.Count("click Temp34"), 1);
}

// A cleaner that removes the owner's socket (or its entry, or the whole folder) does not make the
// owner unreachable for good: it notices and publishes itself again.
TEST_F(WindowMessages, TheOwnerPublishesItselfAgainWhenItsFilesAreRemoved)
{
    HelperProcess helper;
    const zp::HWND first = form();
    ASSERT_TRUE(first);
    const std::filesystem::path windows = runtime.Path() + "/zentrik/windows";
    const std::vector<std::function<void()>> cleaners = {
        [&] {
            for (const auto& f : std::filesystem::directory_iterator(windows))
                if (f.path().extension() == ".sock")
                    std::filesystem::remove(f.path());
        },
        [&] {
            for (const auto& f : std::filesystem::directory_iterator(windows))
                if (f.path().extension() == ".win")
                    std::filesystem::remove(f.path());
        },
        [&] { std::filesystem::remove_all(runtime.Path() + "/zentrik"); },
    };
    for (std::size_t i = 0; i < cleaners.size(); ++i) {
        SCOPED_TRACE(i);
        cleaners[i]();
        // A fresh thread has no cached connection: it must find and reach the owner anew.
        bool pressed = false;
        for (int tries = 0; tries < 60 && !pressed; ++tries) {
            pressed = std::async(std::launch::async, [this] {
                          const zp::HWND count = control("TButton", "Count");
                          return count && sentPress(count);
                      }).get();
            if (!pressed)
                std::this_thread::sleep_for(100ms);
        }
        EXPECT_TRUE(pressed) << "the owner did not come back";
    }
    EXPECT_EQ(helper.Count("click Count"), 3);
}

// TerminateProcess ends exactly the process that was confirmed as the owner: when that one has
// ended and its pid has gone to another process, the other process is left alone.
TEST_F(WindowMessages, TerminateProcessNeverHitsAProcessThatReusedTheOwnersPid)
{
    HelperProcess helper;
    const pid_t owner = zp::GetWindowThreadProcessId(form());
    ASSERT_EQ(owner, helper.Pid());
    helper.Kill(SIGKILL);
    ASSERT_NE(helper.WaitExit(), -1);

    // Ask the kernel for the same pid: the next process gets ns_last_pid + 1.
    pid_t bystander = -1;
    for (int attempt = 0; attempt < 20 && bystander != owner; ++attempt) {
        if (bystander > 0) {
            ::kill(bystander, SIGKILL);
            ::waitpid(bystander, nullptr, 0);
        }
        std::ofstream last("/proc/sys/kernel/ns_last_pid");
        last << owner - 1;
        last.close();
        if (!last)
            GTEST_SKIP() << "cannot choose the next pid (ns_last_pid needs CAP_SYS_ADMIN)";
        bystander = ::fork();
        if (bystander == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    if (bystander != owner) {
        ::kill(bystander, SIGKILL);
        ::waitpid(bystander, nullptr, 0);
        GTEST_SKIP() << "another process took the pid first";
    }
    EXPECT_FALSE(zp::TerminateProcess(owner, 4));
    // That no signal reaches the bystander takes a bounded wait, from the refused request.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(::waitpid(bystander, nullptr, WNOHANG), 0) << "the bystander was killed";
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);
}

} // namespace

namespace {

// An entry that names a live process which serves no windows (pid 1, say) under the form's class
// and caption does not shadow the real owner: when owners compete, the one that answers wins.
TEST_F(WindowMessages, AnEntryWhoseOwnerDoesNotAnswerDoesNotShadowTheRealWindow)
{
    HelperProcess helper;
    const auto folder = zentrik::platform::directory::Folder().value();
    const std::uint64_t initStart = zp::posix::ProcessStartTime(1).value_or(0);
    ASSERT_NE(initStart, 0u);
    std::ofstream(zentrik::platform::directory::EntryPath(folder, 1, initStart))
        << zentrik::platform::directory::Serialize(
               {1,
                initStart,
                {{1, 0, "TTestForm", "Helper Form", std::nullopt},
                 {2, 1, "TButton", "Count", std::nullopt}}});
    const zp::HWND found = form();
    ASSERT_TRUE(found);
    EXPECT_EQ(found.pid, helper.Pid());
    EXPECT_TRUE(sentPress(control("TButton", "Count")));
    EXPECT_TRUE(helper.WaitFor("click Count"));
}

// A window folder that another user left in the runtime folder (while it was open to others)
// does not keep the program from publishing its windows: it is set aside.
TEST_F(WindowMessages, AWindowFolderLeftByAnotherUserDoesNotStopPublishing)
{
    const std::filesystem::path windows = runtime.Path() + "/zentrik/windows";
    std::filesystem::create_directories(windows);
    std::ofstream(windows / "1-1.win") << "planted";
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(windows.c_str(), 12345, 12345), 0);
    } else {
        std::filesystem::remove_all(windows);
        std::ofstream(windows) << "a file where the folder belongs";
    }
    HelperProcess helper;
    EXPECT_EQ(form().pid, helper.Pid());
    EXPECT_TRUE(sentPress(control("TButton", "Count")));
}

} // namespace
