/*
 * Runs the process launcher end to end. WinExec and ShellExecute start either a copy of a helper
 * program or a fake desktop opener script placed first on PATH. Each started program writes what
 * it saw (arguments, folder, descriptors, signal mask, pid) to a report file, which the test waits
 * for and then reads. Tests that change the current folder restore it before any fatal assertion,
 * so a failure cannot leave the process in the scratch folder.
 */
#include "platform/paths.h"
#include "platform/process/process.h"
#include "platform_helper.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zentrik::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadReport;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WaitForFile;
using testing::WriteText;

// Owner read, write and execute, enough for the copies and scripts to be run.
constexpr auto Executable = fs::perms::owner_all;

// Runs the test in a scratch folder, with the helper's report going to a file in it.
class ProcessTest : public ::testing::Test {
protected:
    TempFolder temp;
    fs::path report = temp / "report";
    // The environment variable tells the helper where to write its report. Members are built in
    // order, so report is set before out uses it, and ScopedEnv restores the variable when the
    // test ends.
    ScopedEnv out{"ZENTRIK_HELPER_OUT", report.string()};

    // The check is an EXPECT, not an ASSERT, so a program that never ran fails the test but the
    // caller still gets a report, empty in that case, to check against.
    std::map<std::string, std::string> waitForReport()
    {
        EXPECT_TRUE(WaitForFile(report)) << "the started program never ran";
        return ReadReport(report);
    }

    fs::path helper() const { return testing::HelperProgram(); }

    // A copy of the helper at `path`, for names and folders of the test's choosing.
    fs::path copyHelper(const fs::path& path)
    {
        // overwrite_existing lets a test copy to the same path twice; the permissions call leaves
        // the copy runnable by its owner only.
        fs::create_directories(path.parent_path());
        fs::copy_file(helper(), path, fs::copy_options::overwrite_existing);
        fs::permissions(path, Executable);
        return path;
    }

    // A fake desktop opener first on PATH: it writes its argument and folder where the test sees
    // them. Only the test's PATH changes; the launcher looks it up like any other program.
    void installFakeOpener()
    {
        fs::create_directories(temp / "bin");
        // The script writes opened.part and then renames it to opened, so a waiter never reads a
        // half-written file; argc records how many arguments the opener was given.
        WriteText(temp / "bin" / "xdg-open",
                  "#!/bin/sh\nprintf 'arg=%s\\ncwd=%s\\nargc=%s\\n' \"$1\" \"$(pwd)\" \"$#\" > \""
                      + (temp / "opened.part").string() + "\"\n/bin/mv \""
                      + (temp / "opened.part").string() + "\" \"" + (temp / "opened").string()
                      + "\"\n",
                  Executable);
    }
    std::map<std::string, std::string> waitForOpener()
    {
        EXPECT_TRUE(WaitForFile(temp / "opened")) << "the opener was not started";
        return ReadReport(temp / "opened");
    }
    std::string pathWithFakeOpener() const
    {
        return (temp / "bin").string() + ":" + std::getenv("PATH");
    }
};

TEST_F(ProcessTest, WinExecStartsTheProgramWithItsArgumentsInOurFolder)
{
    fs::path spaced = copyHelper(temp / "dir with space" / "prog");
    fs::path previous = fs::current_path();
    fs::current_path(temp.Path());
    // The command line holds a quoted path with a blank, a quoted argument and an escaped quote;
    // the parser must split it into exactly four argv entries.
    int rc = WinExec("\"" + spaced.string() + "\" first \"second arg\" a\\\"q", SW_RESTORE);
    fs::current_path(previous);
    ASSERT_EQ(rc, SUCCESS_RESULT);

    auto r = waitForReport();
    EXPECT_EQ(r["cwd"], temp.Path().string());
    EXPECT_EQ(r["argc"], "4");
    EXPECT_EQ(r["arg0"], spaced.string());
    EXPECT_EQ(r["arg1"], "first");
    EXPECT_EQ(r["arg2"], "second arg");
    EXPECT_EQ(r["arg3"], "a\"q");
}

TEST_F(ProcessTest, WinExecFindsExeNamesInTheProgramFolder)
{
    // Only the .exe name is given; arg0 shows the full path of the helper in the program folder.
    ASSERT_EQ(WinExec("platform_test_helper.exe -d", SW_HIDE), SUCCESS_RESULT);
    auto r = waitForReport();
    EXPECT_EQ(r["arg0"], helper().string());
    EXPECT_EQ(r["arg1"], "-d");
}

TEST_F(ProcessTest, WinExecFindsProgramsOnPath)
{
    copyHelper(temp / "bin" / "zentrik-path-probe");
    // The probe can be found only through PATH, which ScopedEnv restores at the end of the scope.
    ScopedEnv path("PATH", (temp / "bin").string() + ":" + std::getenv("PATH"));
    ASSERT_EQ(WinExec("zentrik-path-probe x", SW_RESTORE), SUCCESS_RESULT);
    EXPECT_EQ(waitForReport()["arg0"], (temp / "bin" / "zentrik-path-probe").string());
}

TEST_F(ProcessTest, WinExecFailuresAreBelow32)
{
    WriteText(temp / "document.txt", "text", fs::perms::owner_read | fs::perms::owner_write);
    WriteText(temp / "not-a-program", "just text, no interpreter line\n", Executable);
    fs::create_directories(temp / "folder");
    fs::create_directories(temp / "cwd-only");
    copyHelper(temp / "cwd-only" / "planted");

    struct Case {
        std::string commandLine;
        int expected;
    };
    // Every command line must fail with a code below 32 and start nothing; the exact code depends
    // on how the path fails.
    const std::vector<Case> cases = {
        {"", ERROR_FILE_NOT_FOUND_RESULT},
        {"   ", ERROR_FILE_NOT_FOUND_RESULT},
        {"zentrik-no-such-program-here", ERROR_FILE_NOT_FOUND_RESULT},
        {"Nonexistent.exe -d", ERROR_FILE_NOT_FOUND_RESULT},
        {(temp / "missing").string(), ERROR_FILE_NOT_FOUND_RESULT},
        {(temp / "document.txt" / "below").string(), 3},
        {(temp / "folder").string(), SE_ERR_ACCESSDENIED_RESULT},
        {(temp / "document.txt").string(), SE_ERR_ACCESSDENIED_RESULT},
        {(temp / "not-a-program").string(), 11},
        // A bare name is never taken from the current folder.
        {"planted", ERROR_FILE_NOT_FOUND_RESULT},
        // A document path with blanks is cut at the first blank: a failure, the caller's cue to
        // hand the whole text to ShellExecute.
        {(temp / "My Docs" / "a.txt").string(), ERROR_FILE_NOT_FOUND_RESULT},
    };
    fs::path previous = fs::current_path();
    // The current folder holds a runnable copy named planted, to show that a bare name never picks
    // it up.
    fs::current_path(temp / "cwd-only");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        int rc = WinExec(c.commandLine, SW_RESTORE);
        EXPECT_EQ(rc, c.expected);
        EXPECT_LT(rc, 32);
    }
    fs::current_path(previous);
    EXPECT_FALSE(fs::exists(report)) << "nothing may have been started";
}

// What the clock does with a pending command that is no program on PATH: WinExec fails, then
// ShellExecute without a working folder. A program or document of that name in our own current
// folder is never taken for it.
TEST_F(ProcessTest, ABareNameIsNeverTakenFromTheCurrentFolder)
{
    installFakeOpener();
    ScopedEnv path("PATH", pathWithFakeOpener());
    const fs::path cwd = temp / "cwd-only";
    copyHelper(cwd / "evilcmd");
    WriteText(cwd / "evil-notes.txt", "x");
    const fs::path previous = fs::current_path();
    fs::current_path(cwd);
    // Neither WinExec nor ShellExecute may resolve the bare names against the current folder; only
    // the name written with "./" reaches the opener.
    const int exec = WinExec("evilcmd", SW_RESTORE);
    const int shell = ShellExecute("", "evilcmd", "", {}, SW_RESTORE);
    const int document = ShellExecute("", "evil-notes.txt", "", {}, SW_RESTORE);
    // A path written with a "/" is taken as written.
    const int written = ShellExecute("", "./evil-notes.txt", "", {}, SW_RESTORE);
    fs::current_path(previous);
    EXPECT_EQ(exec, ERROR_FILE_NOT_FOUND_RESULT);
    EXPECT_EQ(shell, ERROR_FILE_NOT_FOUND_RESULT);
    EXPECT_EQ(document, ERROR_FILE_NOT_FOUND_RESULT);
    EXPECT_EQ(written, 42);
    // The opener receives the document as an absolute path.
    EXPECT_EQ(waitForOpener()["arg"], (cwd / "evil-notes.txt").string());
    EXPECT_FALSE(fs::exists(report)) << "the planted program ran";
}

TEST_F(ProcessTest, ShellExecuteStartsAProgramInTheWorkingFolder)
{
    fs::path work = temp / "work";
    copyHelper(work / "Notelet");
    // The .exe name resolves to the copy without the suffix in the working folder, and the
    // parameters text is split like a command line into two arguments.
    ASSERT_EQ(ShellExecute("open", "Notelet.exe", "-a \"two words\"", work, SW_HIDE), 42);
    auto r = waitForReport();
    EXPECT_EQ(r["cwd"], work.string());
    EXPECT_EQ(r["arg0"], (work / "Notelet").string());
    EXPECT_EQ(r["argc"], "3");
    EXPECT_EQ(r["arg1"], "-a");
    EXPECT_EQ(r["arg2"], "two words");
}

TEST_F(ProcessTest, ShellExecuteFindsProgramsInTheProgramFolder)
{
    // No working folder: the caller's folder; the program is found in the program folder.
    fs::path previous = fs::current_path();
    fs::current_path(temp.Path());
    // With no working folder, the child inherits the caller's current folder, here the scratch
    // folder.
    int rc = ShellExecute("", "platform_test_helper.exe", "", {}, SW_SHOW);
    fs::current_path(previous);
    ASSERT_EQ(rc, 42);
    auto r = waitForReport();
    EXPECT_EQ(r["cwd"], temp.Path().string());
    EXPECT_EQ(r["argc"], "1");
}

TEST_F(ProcessTest, ShellExecuteHandsEverythingElseToTheDesktopOpener)
{
    installFakeOpener();
    ScopedEnv path("PATH", pathWithFakeOpener());
    fs::path work = temp / "work";
    fs::create_directories(work / "folder");
    WriteText(work / "Help.hta", "<html/>");
    WriteText(work / "movie.swf", "x", Executable); // a document that carries the execute bit
    WriteText(work / "notes:2024.txt", "x");        // a file, though it looks like an address

    struct Case {
        std::string file;
        std::string expectedArgument;
    };
    // Relative and absolute files, a folder, a document with the execute bit and addresses each
    // reach the opener as a single argument. Relative names are made absolute against the working
    // folder, and the parameters text is not passed on.
    const std::vector<Case> cases = {
        {"Help.hta", (work / "Help.hta").string()},
        {(work / "Help.hta").string(), (work / "Help.hta").string()},
        {"folder", (work / "folder").string()},
        {"movie.swf", (work / "movie.swf").string()},
        {"notes:2024.txt", (work / "notes:2024.txt").string()},
        {"https://example.org/a?b=c d", "https://example.org/a?b=c d"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Removing the last result makes waitForOpener wait for this call's file rather than the
        // previous one.
        fs::remove(temp / "opened");
        ASSERT_EQ(ShellExecute("open", c.file, "ignored", work, SW_RESTORE), 42);
        auto r = waitForOpener();
        EXPECT_EQ(r["arg"], c.expectedArgument);
        EXPECT_EQ(r["argc"], "1");
        EXPECT_EQ(r["cwd"], work.string());
    }
    EXPECT_FALSE(fs::exists(report));
}

TEST_F(ProcessTest, ShellExecuteFailures)
{
    fs::path work = temp / "work";
    fs::create_directories(work);
    WriteText(work / "doc.txt", "x");
    fs::create_directories(temp / "empty-bin");

    struct Case {
        std::string verb;
        std::string file;
        fs::path folder;
        std::string path;
        int expected;
    };
    const std::string withOpener = (temp / "bin").string();
    installFakeOpener();
    // A missing file, an empty name, a missing working folder, an unknown verb and a PATH without
    // an opener each yield their own failure code.
    const std::vector<Case> cases = {
        {"open", "missing.txt", work, withOpener, 2},
        {"open", "", work, withOpener, 2},
        {"open", "doc.txt", temp / "no-such-folder", withOpener, 3},
        {"print", "doc.txt", work, withOpener, 31},
        {"open", "doc.txt", work, (temp / "empty-bin").string(), 31}, // no opener installed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb + " " + c.file + " on " + c.path);
        ScopedEnv path("PATH", c.path);
        int rc = ShellExecute(c.verb, c.file, "", c.folder, SW_RESTORE);
        EXPECT_EQ(rc, c.expected);
    }
    // None of the failing calls may have started the opener.
    EXPECT_FALSE(fs::exists(temp / "opened"));

    ScopedEnv path("PATH", withOpener);
    EXPECT_EQ(ShellExecute("OPEN", "doc.txt", "", work, SW_RESTORE), 42)
        << "the verb compares without case";
    EXPECT_EQ(waitForOpener()["arg"], (work / "doc.txt").string());
}

// What the started program gets from us: nothing but its arguments, stdout and stderr.
TEST_F(ProcessTest, ChildStartsClean)
{
    // The descriptor without close-on-exec and the blocked signals exist only around the start;
    // the child must still start with neither the descriptor nor the blocked signals.
    int leaked = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(leaked, 3);
    sigset_t block;
    sigset_t old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    int rc = WinExec(helper().string(), SW_RESTORE);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(leaked);
    ASSERT_EQ(rc, SUCCESS_RESULT);

    auto r = waitForReport();
    EXPECT_EQ(r["stdin"], "/dev/null");
    EXPECT_EQ(r["fds"], "") << "descriptors leaked into the child";
    // The child must report no blocked signals, its stdin on /dev/null, and that it leads a new
    // session.
    EXPECT_EQ(r["sigblk"], "0000000000000000");
    EXPECT_EQ(r["session_leader"], "1");
}

TEST_F(ProcessTest, DateTimeSettingsOfTheDesktop)
{
    const fs::path bin = temp / "bin";
    fs::create_directories(bin);
    ScopedEnv path("PATH", bin.string());
    // Unsetting the desktop variable makes the choice depend only on which programs are on PATH.
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    EXPECT_EQ(DateTimeSettingsCommandLine(), "") << "none installed";

    copyHelper(bin / "xfce4-datetime-settings");
    EXPECT_EQ(DateTimeSettingsCommandLine(),
              "\"" + (bin / "xfce4-datetime-settings").string() + "\"");
    // With all three installed and no desktop named, the GNOME tool wins; a desktop list that
    // contains kde selects the KDE tool instead.
    copyHelper(bin / "kcmshell5");
    copyHelper(bin / "gnome-control-center");
    EXPECT_EQ(DateTimeSettingsCommandLine(),
              "\"" + (bin / "gnome-control-center").string() + "\" datetime");
    {
        ScopedEnv kde("XDG_CURRENT_DESKTOP", std::string("ubuntu:kde"));
        EXPECT_EQ(DateTimeSettingsCommandLine(), "\"" + (bin / "kcmshell5").string() + "\" clock");
    }

    // What the panel does with it: start it as a command line.
    ASSERT_EQ(WinExec(DateTimeSettingsCommandLine(), SW_SHOW), SUCCESS_RESULT);
    auto r = waitForReport();
    EXPECT_EQ(r["arg0"], (bin / "gnome-control-center").string());
    EXPECT_EQ(r["arg1"], "datetime");
}

// Polls every 10 ms, for at most ten seconds, until the pid's /proc entry disappears.
bool Reaped(pid_t pid)
{
    // A zombie keeps its /proc entry (state Z) until its parent reaps it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::exists("/proc/" + std::to_string(pid))) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST_F(ProcessTest, NoZombieIsLeftBehind)
{
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        fs::remove(report);
        // The loop alternates WinExec and ShellExecute over five starts, each checked against its
        // own success code.
        ASSERT_EQ(i % 2 == 0 ? WinExec(helper().string(), SW_RESTORE)
                             : ShellExecute("open", helper().string(), "", {}, SW_RESTORE),
                  i % 2 == 0 ? SUCCESS_RESULT : 42);
        // The helper reports its own pid, which is then watched until the launcher has reaped it.
        pid_t pid = std::stoi(waitForReport()["pid"]);
        EXPECT_TRUE(Reaped(pid)) << "child " << pid << " is still there (a zombie?)";
    }
}

} // namespace
} // namespace zentrik::platform
