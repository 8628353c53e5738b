#include "platform/process/spawn_p.h"

#include "platform/paths.h"
#include "platform/posix/posix.h"

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace fs = std::filesystem;

namespace zentrik::platform::detail {
namespace {

// Tries `file` and, for "X.exe", "X". ENOENT wins over nothing, any other reason over ENOENT.
Resolved Try(const fs::path& file, bool mapExe)
{
    int error = posix::CheckExecutable(file).value();
    if (error == 0)
        return {file, 0};
    if (mapExe) {
        std::string s = file.string();
        fs::path bare = s.substr(0, s.size() - 4);
        int bareError = posix::CheckExecutable(bare).value();
        if (bareError == 0)
            return {bare, 0};
        if (error == ENOENT || error == ENOTDIR)
            error = bareError;
    }
    return {{}, error};
}

} // namespace

Resolved ResolveProgram(const std::string& name, const fs::path& base, bool searchPath)
{
    if (name.empty())
        return {{}, ENOENT};
    const bool mapExe = HasExeSuffix(name);
    if (name.find('/') != std::string::npos) {
        fs::path p(name);
        if (p.is_relative())
            p = base.empty() ? p : base / p;
        return Try(p, mapExe);
    }

    // A bare name: the program folder first (where the system's own programs lie), then PATH.
    // The current folder is deliberately not searched, so a file planted there is never run.
    Resolved best = Try(ProgramFolder() / name, mapExe);
    if (best.Error == 0 || !searchPath)
        return best;
    Resolved onPath = FindOnPath(name);
    if (onPath.Error == 0)
        return onPath;
    if (best.Error == ENOENT || best.Error == ENOTDIR)
        best.Error = onPath.Error;
    return best;
}

Resolved FindOnPath(const std::string& name)
{
    Resolved best{{}, ENOENT};
    const bool mapExe = HasExeSuffix(name);
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/')
            continue; // relative PATH entries would depend on the current folder
        Resolved r = Try(fs::path(dir) / name, mapExe);
        if (r.Error == 0)
            return r;
        if (best.Error == ENOENT || best.Error == ENOTDIR)
            best.Error = r.Error;
    }
    return best;
}

fs::path ExistingFile(const std::string& name, const fs::path& base)
{
    if (name.empty())
        return {};
    fs::path p(name);
    if (p.is_relative() && !base.empty())
        p = base / p;
    std::error_code ec;
    if (fs::exists(p, ec))
        return p;
    if (HasExeSuffix(name)) {
        std::string s = p.string();
        fs::path bare = s.substr(0, s.size() - 4);
        if (fs::exists(bare, ec))
            return bare;
    }
    return {};
}

int Spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder)
{
    std::error_code ec;
    const pid_t pid = posix::Spawn(program, args, folder, ec);
    if (ec)
        return ec.value();
    // The child is ours to reap. A thread that waits for exactly this pid leaves every other
    // child (and the toolkit's own SIGCHLD handling) alone.
    try {
        std::thread([pid] { (void)posix::WaitForExit(pid); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare. Waiting here could block the caller for as long as the program
        // runs, so the child is left for the system to reap when we end.
    }
    return 0;
}

} // namespace zentrik::platform::detail
