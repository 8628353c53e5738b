#include "platform/process/process.h"

#include "platform/paths.h"
#include "platform/posix/posix.h"
#include "platform/posix/text.h"
#include "platform/process/spawn_p.h"

#include <cerrno>

namespace fs = std::filesystem;

namespace zentrik::platform {
namespace {

constexpr int ShellSuccess = 42;
constexpr int ErrorPathNotFound = 3;
constexpr int ErrorOutOfMemory = 8;
constexpr int ErrorBadFormat = 11;
constexpr int NoAssociation = 31;

// The Windows result codes below 32 for the reasons a start fails here.
int FailureCode(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND_RESULT;
    case ENOTDIR:
    case ENAMETOOLONG: return ErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return SE_ERR_ACCESSDENIED_RESULT;
    case ENOMEM:
    case EAGAIN: return ErrorOutOfMemory;
    default: return ErrorBadFormat;
    }
}

// "http://...", "mailto:...", "file:///..." but not a drive letter ("C:\...").
bool IsUrl(std::string_view text)
{
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(text[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = text[i];
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// Arguments of `parameters` by the Windows rules; the program-name rule does not apply to them.
std::vector<std::string> SplitParameters(std::string_view parameters)
{
    std::vector<std::string> args = SplitCommandLine("x " + std::string(parameters));
    args.erase(args.begin());
    return args;
}

int OpenWithDesktop(const std::string& target, const fs::path& folder)
{
    detail::Resolved opener = detail::FindOnPath("xdg-open");
    if (opener.Error != 0)
        return NoAssociation;
    int rc = detail::Spawn(opener.Path, {opener.Path.string(), target}, folder);
    return rc == 0 ? ShellSuccess : FailureCode(rc);
}

} // namespace

fs::path FindProgram(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return {};
    detail::Resolved found = detail::FindOnPath(std::string(name));
    return found.Error == 0 ? found.Path : fs::path();
}

int WinExec(std::string_view commandLine, int /*showCommand*/)
{
    std::vector<std::string> args = SplitCommandLine(commandLine);
    if (args.empty() || args[0].empty())
        return ERROR_FILE_NOT_FOUND_RESULT;
    detail::Resolved program = detail::ResolveProgram(args[0], {}, true);
    if (program.Error != 0)
        return FailureCode(program.Error);
    args[0] = program.Path.string();
    int rc = detail::Spawn(program.Path, args, {});
    return rc == 0 ? SUCCESS_RESULT : FailureCode(rc);
}

int ShellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                 const fs::path& workingFolder, int /*showCommand*/)
{
    if (!verb.empty() && !EqualsNoCase(verb, "open"))
        return NoAssociation;
    if (file.empty())
        return ERROR_FILE_NOT_FOUND_RESULT;
    std::error_code ec;
    if (!workingFolder.empty() && !fs::is_directory(workingFolder, ec))
        return ErrorPathNotFound;

    std::string name(file);
    // A folder the caller names is where it says the file is. Without one, a bare name is never
    // taken from our own current folder (a file planted there would run in place of a program on
    // PATH); a path written with a "/" is taken as written.
    const bool bare = name.find('/') == std::string::npos;
    fs::path target;
    if (!workingFolder.empty())
        target = detail::ExistingFile(name, workingFolder);
    else if (!bare)
        target = detail::ExistingFile(name, fs::current_path(ec));
    // A file whose name merely looks like an address ("notes:2024.txt") is still the file.
    if (target.empty() && IsUrl(name))
        return OpenWithDesktop(name, workingFolder);
    if (target.empty() && fs::path(name).is_relative())
        target = detail::ExistingFile(name, ProgramFolder());
    if (target.empty() && bare) {
        detail::Resolved onPath = detail::FindOnPath(name);
        if (onPath.Error == 0)
            target = onPath.Path;
    }
    if (target.empty())
        return ERROR_FILE_NOT_FOUND_RESULT;
    target = fs::absolute(target, ec).lexically_normal();

    if (!posix::CheckExecutable(target)) {
        std::vector<std::string> args = SplitParameters(parameters);
        args.insert(args.begin(), target.string());
        int rc = detail::Spawn(target, args, workingFolder);
        if (rc == 0)
            return ShellSuccess;
        // A document that merely carries the execute bit (common on shared and FAT volumes)
        // is not a program: the desktop opens it.
        if (rc != ENOEXEC)
            return FailureCode(rc);
    }
    return OpenWithDesktop(target.string(), workingFolder);
}

bool NamesExistingFile(std::string_view text)
{
    if (text.empty())
        return false;
    const std::string name(text);
    const bool bare = name.find('/') == std::string::npos;
    std::error_code ec;
    if (!bare && !detail::ExistingFile(name, fs::current_path(ec)).empty())
        return true;
    if (fs::path(name).is_relative() && !detail::ExistingFile(name, ProgramFolder()).empty())
        return true;
    return bare && detail::FindOnPath(name).Error == 0;
}

int SystemLauncher::WinExec(std::string_view commandLine, int showCommand)
{
    return platform::WinExec(commandLine, showCommand);
}

int SystemLauncher::ShellExecute(std::string_view verb, std::string_view file,
                                 std::string_view parameters, const fs::path& workingFolder,
                                 int showCommand)
{
    return platform::ShellExecute(verb, file, parameters, workingFolder, showCommand);
}

} // namespace zentrik::platform
