// Starting programs and opening documents: the WinExec and ShellExecute behaviours.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zentrik::platform {

// Show commands; kept for the callers' sake, a window manager decides the rest.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;

// Results below 32 are failures, as with the Windows functions.
inline constexpr int ERROR_FILE_NOT_FOUND_RESULT = 2;
inline constexpr int SE_ERR_ACCESSDENIED_RESULT = 5;
inline constexpr int SUCCESS_RESULT = 33;

// Splits a command line with the Windows (CommandLineToArgvW) quoting rules.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Runs the command line's program, found as written, in the program folder, or on PATH, with
// the arguments given, without a shell. Returns >= 32 when it started, < 32 when the program
// cannot be found or executed. Never leaves a zombie.
int WinExec(std::string_view commandLine, int showCommand);

// A program (an executable file) is started with `parameters` split by the Windows rules;
// anything else (document, folder, URL) goes to the desktop's opener (xdg-open).
// `file` may be relative to `workingFolder`. Returns > 32 when started, <= 32 otherwise.
int ShellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                 const std::filesystem::path& workingFolder, int showCommand);

// What the clock's and the panel's plain classes take, so tests can see what would be started.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual int winExec(std::string_view commandLine, int showCommand) = 0;
    virtual int shellExecute(std::string_view verb, std::string_view file,
                             std::string_view parameters,
                             const std::filesystem::path& workingFolder, int showCommand) = 0;
};

// The real one.
class SystemLauncher final : public Launcher {
public:
    int winExec(std::string_view commandLine, int showCommand) override;
    int shellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                     const std::filesystem::path& workingFolder, int showCommand) override;
};

} // namespace zentrik::platform
