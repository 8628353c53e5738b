// Starting programs and opening documents: the WinExec and ShellExecute behaviours.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zentrik::platform {

// Show commands; kept for the callers' sake, a window manager decides the rest.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;

// Results below 32 are failures, as with the Windows functions.
inline constexpr int FIRST_STARTED_RESULT = 32;
inline constexpr bool StartSucceeded(int result)
{
    return result >= FIRST_STARTED_RESULT;
}
inline constexpr int ERROR_FILE_NOT_FOUND_RESULT = 2;
inline constexpr int SE_ERR_ACCESSDENIED_RESULT = 5;
inline constexpr int SUCCESS_RESULT = 33;

// Splits a command line with the Windows (CommandLineToArgvW) quoting rules.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The program `name` (a bare name, no "/") as a command would find it on PATH, but from absolute
// PATH entries only: an empty or relative entry (".", "bin") would make it depend on the current
// folder, where anyone may have put a file of that name. Empty when there is none this user may
// run. Callers that start system tools (dpkg-query, pkexec) use this instead of the toolkit's
// lookup, which resolves relative entries.
std::filesystem::path FindProgram(std::string_view name);

// Runs the command line's program with the arguments given, without a shell, in the caller's
// folder. The program is the first word: a name with a "/" as written, a bare name in the
// program folder, else on PATH (never the current folder); "X.exe" also finds "X". It must be
// an executable regular file. Returns 33 when it started; below 32 when it cannot be: 2 not
// found, 3 a path through something that is no folder, 5 not executable (a folder, a file
// without the execute bit), 11 not a program (a file with the execute bit that the system
// cannot run). The child gets stdin from /dev/null, none of our descriptors, default signal
// handling, a session of its own, and is reaped when it ends (never a zombie).
int WinExec(std::string_view commandLine, int showCommand);

// Verb "open" or empty (any case); others give 31. `file` is looked for relative to
// `workingFolder` when one is given (a name with a "/" relative to the caller's folder when it
// is empty: a bare name is never taken from there), then in the program folder, then (a bare
// name) on PATH, with the "X.exe" mapping. An executable regular file is started in
// `workingFolder` with `parameters` split by the Windows rules; anything else - document,
// folder, URL, or a file with the execute bit that is no program - goes to the desktop's opener
// (xdg-open) with the file's absolute path (or the URL), started the same way. Returns 42 when
// started; 2 when nothing of that name exists and it is no URL, 3 when `workingFolder` is no
// folder, 31 when there is no opener, other codes below 32 as for WinExec.
int ShellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                 const std::filesystem::path& workingFolder, int showCommand);

// Whether `text` as a whole names something that exists where ShellExecute looks for a file
// given no working folder: a path with a "/" as written, a relative one also in the program
// folder, a bare name in the program folder or (a program) on PATH, with the "X.exe" mapping.
// Lets a caller that takes a text as "a command line, or else a file" put the file first, so
// that "/dir/Team Alarm.wav" is that document and never the program "/dir/Team" with an argument.
bool NamesExistingFile(std::string_view text);

// The stand-in for "CONTROL.EXE TIMEDATE.CPL": the command line of the desktop's date-and-time
// settings, the first of a short list found on PATH (the running desktop's own tool, named by
// XDG_CURRENT_DESKTOP, first), ready for WinExec; empty when there is none, so that the caller
// can say so.
std::string DateTimeSettingsCommandLine();

// What the clock's and the panel's plain classes take, so tests can see what would be started.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual int WinExec(std::string_view commandLine, int showCommand) = 0;
    virtual int ShellExecute(std::string_view verb, std::string_view file,
                             std::string_view parameters,
                             const std::filesystem::path& workingFolder, int showCommand) = 0;
};

// The real one.
class SystemLauncher final : public Launcher {
public:
    int WinExec(std::string_view commandLine, int showCommand) override;
    int ShellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                     const std::filesystem::path& workingFolder, int showCommand) override;
};

} // namespace zentrik::platform
