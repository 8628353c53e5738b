#include "platform/process/spawn_p.h"

#include "platform/paths.h"
#include "platform/posix/posix.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace zentrik::platform::detail {
namespace {

// 0 when `file` is an executable regular file, else the reason.
int CheckExecutable(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EACCES;
    if (::access(file.c_str(), X_OK) != 0)
        return EACCES;
    return 0;
}

// Tries `file` and, for "X.exe", "X". ENOENT wins over nothing, any other reason over ENOENT.
Resolved Try(const fs::path& file, bool mapExe)
{
    int error = CheckExecutable(file);
    if (error == 0)
        return {file, 0};
    if (mapExe) {
        std::string s = file.string();
        fs::path bare = s.substr(0, s.size() - 4);
        int bareError = CheckExecutable(bare);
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
    if (best.error == 0 || !searchPath)
        return best;
    Resolved onPath = FindOnPath(name);
    if (onPath.error == 0)
        return onPath;
    if (best.error == ENOENT || best.error == ENOTDIR)
        best.error = onPath.error;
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
        if (r.error == 0)
            return r;
        if (best.error == ENOENT || best.error == ENOTDIR)
            best.error = r.error;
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
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return ENOMEM;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }

    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Everything above stderr stays with us: sockets, lock files, the X connection.
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (rc == 0 && !folder.empty())
        rc = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0)
        rc = posix_spawnattr_setsigmask(&attr, &none);
    if (rc == 0)
        rc = posix_spawnattr_setsigdefault(&attr, &all);
    // A session of its own, as a started Windows program is independent of its starter: it
    // outlives us and does not share our terminal's signals.
    if (rc == 0)
        rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF
                                                 | POSIX_SPAWN_SETSID);

    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (rc == 0)
        rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return rc;

    // The child is ours to reap. A thread that waits for exactly this pid leaves every other
    // child (and the toolkit's own SIGCHLD handling) alone.
    try {
        std::thread([pid] {
            int status = 0;
            (void)posix::RetryOnInterrupt([&] { return ::waitpid(pid, &status, 0); });
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare. Waiting here could block the caller for as long as the program
        // runs, so the child is left for the system to reap when we end.
    }
    return 0;
}

} // namespace zentrik::platform::detail
