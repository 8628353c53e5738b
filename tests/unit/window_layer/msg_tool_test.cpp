// zentrik-msg against the helper program: usage, listing, pressing, setting text, exit codes.
#include "helper_process.h"

#include "platform/window_layer/windows.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using zentrik::testing::HelperProcess;
using zentrik::testing::PrivateRuntime;

namespace {

struct ToolRun {
    int status = -1;
    std::string out;
};

// Wraps each argument in single quotes and writes an embedded quote as '\'' (close, escaped quote,
// reopen), so It's 12 reaches the tool unchanged as 'It'\''s 12'. The 2>&1 sends usage and "not
// found" messages into out as well.
ToolRun RunTool(const std::vector<std::string>& args)
{
    std::string command = ZENTRIK_MSG;
    for (const std::string& a : args) {
        command += " '";
        for (char c : a)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    command += " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    // Reads until fread returns 0, when the tool has closed its output. pclose then waits for the
    // tool and returns its wait status, which becomes the exit code, or -1 if the tool did not
    // exit normally.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Each test gets its own PrivateRuntime, built before the test body runs and destroyed after it.
class MsgTool : public ::testing::Test {
protected:
    PrivateRuntime runtime;
};

TEST_F(MsgTool, HelpAndUsageErrors)
{
    const ToolRun help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: zentrik-msg"), std::string::npos);
    EXPECT_NE(help.out.find("post-press"), std::string::npos);

    // The cases are: no command, an unknown command, and too many or too few arguments. The later
    // test shows press takes two or four names, settext five and kill two, so these counts fall
    // outside what each command takes.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"frobnicate"},
        {"list", "extra"},
        {"press", "TTestForm"},
        {"press", "A", "B", "C"},
        {"settext", "A", "B"},
        {"kill", "A", "B", "C", "D"},
    };
    for (const auto& args : wrong) {
        const ToolRun run = RunTool(args);
        // args[0] labels which case failed.
        EXPECT_EQ(run.status, 2) << (args.empty() ? "<none>" : args[0]);
        EXPECT_NE(run.out.find("Usage:"), std::string::npos);
    }
}

TEST_F(MsgTool, ListsWindowsAndOperatesThem)
{
    // With no helper running, nothing is published, so list prints nothing at all.
    EXPECT_EQ(RunTool({"list"}).out, "");
    HelperProcess helper;
    const ToolRun list = RunTool({"list"});
    EXPECT_EQ(list.status, 0);
    // A top-level window prints as class, quoted caption and pid. Its children follow on their own
    // lines, indented four spaces.
    EXPECT_NE(list.out.find("TTestForm \"Helper Form\" pid " + std::to_string(helper.Pid()) + "\n"),
              std::string::npos)
        << list.out;
    EXPECT_NE(list.out.find("\n    TButton \"Count\"\n"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\n    TEdit \"185\"\n"), std::string::npos) << list.out;

    // Class and caption match regardless of case, and "-" matches any caption. gui=1 shows that
    // the click handler ran on the helper's GUI thread.
    EXPECT_EQ(RunTool({"press", "ttestform", "-", "TButton", "count"}).status, 0);
    EXPECT_EQ(helper.Count("click Count gui=1"), 1);
    // post-press returns without waiting for the click, so the test waits for the helper's log
    // line instead of counting at once.
    EXPECT_EQ(RunTool({"post-press", "TTestForm", "Helper Form", "TCheckBox", "Check Two"}).status,
              0);
    EXPECT_TRUE(helper.WaitFor("toggled Check Two 1"));
    // The list shows a check box's state as its owner published it after the click.
    ToolRun checked;
    // list is run again for up to two seconds, until the new check state appears.
    zentrik::testing::WaitFor(
        [&] {
            checked = RunTool({"list"});
            return checked.out.find("\"Check Two\" checked") != std::string::npos;
        },
        std::chrono::seconds(2));
    EXPECT_NE(checked.out.find("\n    TCheckBox \"Check Two\" checked\n"), std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("\n    TCheckBox \"Check One\" unchecked\n"), std::string::npos)
        << checked.out;
    EXPECT_EQ(RunTool({"settext", "TTestForm", "-", "TEdit", "-", "It's 12"}).status, 0);
    EXPECT_EQ(helper.Count("text It's 12 gui=1"), 1);
    EXPECT_EQ(RunTool({"foreground", "TTestForm", "-"}).status, 0);

    const ToolRun pid = RunTool({"pid", "TTestForm", "-"});
    EXPECT_EQ(pid.status, 0);
    EXPECT_EQ(pid.out, std::to_string(helper.Pid()) + "\n");

    // "Helper" fails against "Helper Form", so a caption must match in full. missing[1] names the
    // failing case.
    for (const std::vector<std::string>& missing : std::vector<std::vector<std::string>>{
             {"press", "TTestForm", "-", "TButton", "Nope"},
             {"press", "TNope", "-"},
             {"settext", "TTestForm", "Helper", "TEdit", "-", "1"},
             {"pid", "TNope", "-"}}) {
        const ToolRun run = RunTool(missing);
        EXPECT_EQ(run.status, 1) << missing[1];
        EXPECT_NE(run.out.find("not found"), std::string::npos);
    }

    EXPECT_EQ(RunTool({"kill", "TTestForm", "Helper Form"}).status, 0);
    const int status = helper.WaitExit();
    // kill ends the helper with SIGKILL, and afterwards the same kill finds no window and exits 1.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(RunTool({"kill", "TTestForm", "Helper Form"}).status, 1);
}

TEST_F(MsgTool, ListShowsCaptionsOnOneLineWithTheirBlanks)
{
    // A run of spaces, a carriage return and quotes. list escapes the carriage return and the
    // quotes, so the window stays on one line and its blanks are kept.
    HelperProcess helper({"--class", "TOdd", "--caption", "Close    \rClock   \"q\""});
    const ToolRun list = RunTool({"list"});
    EXPECT_NE(list.out.find("TOdd \"Close    \\rClock   \\\"q\\\"\" pid "), std::string::npos)
        << list.out;
    // A raw carriage return in the argument matches too, with case folded.
    EXPECT_EQ(RunTool({"pid", "TOdd", "close    \rclock   \"Q\""}).status, 0);
}

// What `list` prints, without its quotes, is what the other commands take: a two-line button,
// quotes and backslashes in a caption, tabs and other control characters.
TEST_F(MsgTool, CaptionsAreTakenBackAsListPrintsThem)
{
    // caption is what the helper gets; printed is what list shows between its quotes.
    struct Case {
        std::string caption;
        std::string printed;
    };
    const Case cases[] = {
        {"Close    \nClock   ", "Close    \\nClock   "},
        {"Restart  \r\nClock ", "Restart  \\r\\nClock "},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\new\\Clk", "C:\\\\new\\\\Clk"},
        {"tab\there\x01", "tab\\there\\x01"},
    };
    for (const Case& c : cases) {
        // The form and its extra button share the caption, so both the window lookup and the child
        // lookup decode it.
        HelperProcess helper({"--class", "TOdd", "--caption", c.caption, "--button", c.caption});
        const std::string quoted = "\"" + c.printed + "\"";
        const ToolRun list = RunTool({"list"});
        EXPECT_NE(list.out.find("TOdd " + quoted + " pid "), std::string::npos) << list.out;
        EXPECT_NE(list.out.find("\n    TButton " + quoted + "\n"), std::string::npos) << list.out;

        EXPECT_EQ(RunTool({"press", "TOdd", c.printed, "TButton", c.printed}).status, 0)
            << c.printed;
        EXPECT_EQ(helper.Count("click extra"), 1) << c.printed;
        const ToolRun pid = RunTool({"pid", "TOdd", c.printed});
        EXPECT_EQ(pid.out, std::to_string(helper.Pid()) + "\n") << c.printed;
    }

    // A backslash that starts no escape is itself; a real line break still works.
    HelperProcess helper({"--class", "TOdd", "--caption", "C:\\Users\nHome"});
    EXPECT_EQ(RunTool({"pid", "TOdd", "C:\\Users\nHome"}).status, 0);
    EXPECT_EQ(RunTool({"pid", "TOdd", "C:\\Users\\nHome"}).status, 0);
    EXPECT_EQ(RunTool({"pid", "TOdd", "C:\\\\Users\\nHome"}).status, 0);
    EXPECT_EQ(RunTool({"pid", "TOdd", "C:\\Users\\\\nHome"}).status, 1);
}

TEST_F(MsgTool, CloseAsksTheWindow)
{
    // With --refuse-close the helper ignores the close. close still exits 0, and the helper's log
    // shows that it got the request as a WM_CLOSE message.
    HelperProcess helper({"--refuse-close"});
    EXPECT_EQ(RunTool({"close", "TTestForm", "-"}).status, 0);
    EXPECT_EQ(helper.Count("closequery refuse bymessage=1"), 1);
}

} // namespace
