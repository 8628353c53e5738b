/*
 * Every child is made by Spawn: fork, then execvpe with the test's own environment plus overrides.
 * Child owns one pid, reaps it with waitpid and keeps the decoded exit code. Moving a Child hands
 * over its pid, and destroying or reassigning one stops its process with SIGTERM and then SIGKILL.
 * Run puts a program's stdout on a pipe, reads until EOF or the deadline, then reaps it.
 * RunInChild forks the test itself and polls every 5 ms until the child ends or the limit kills
 * it; RunInChildForText sends the body's text back over a pipe.
 */
#include "child_process.h"

#include "wait_for.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zentrik::testing {

using namespace std::chrono_literals;

namespace {

// Keyed by name, so an override replaces the inherited entry: an inherited PATH=/bin with override
// "PATH=/x" yields one PATH=/x. Inherited entries without '=' are dropped, and the result comes
// out sorted by name.
std::vector<std::string> MergedEnv(const std::vector<std::string>& overrides)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry;
    }
    for (const auto& entry : overrides) {
        auto eq = entry.find('=');
        if (eq == std::string::npos)
            vars.erase(entry); // "NAME" alone removes it
        else
            vars[entry.substr(0, eq)] = entry;
    }
    std::vector<std::string> out;
    for (auto& [name, entry] : vars)
        out.push_back(entry);
    return out;
}

// The pointers point into `strings`, which must stay alive and unresized until exec; the trailing
// nullptr ends the array as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (auto& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// A normal exit gives its code and death by a signal gives 128 + the signal (SIGTERM, 15, gives
// 143); anything else gives -1.
int DecodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& cwd, int outFd, int errFd, int keepFd)
{
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = MergedEnv(env);
    // Both arrays are built before the fork, so the child only calls dup2, close, chdir and exec.
    auto argp = Pointers(args);
    auto envp = Pointers(envs);
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        if (outFd >= 0)
            dup2(outFd, 1);
        if (errFd >= 0)
            dup2(errFd, 2);
        // Descriptors 3 to 1023 other than keepFd are closed, so the test's pipes do not leak into
        // the program. A leaked write end would keep a reader from ever seeing EOF.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        // The exit code tells the failures apart: 126 when the working directory cannot be
        // entered, 127 when exec fails.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        execvpe(argp[0], argp.data(), envp.data());
        _exit(127);
    }
    return pid;
}

Child Child::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& cwd, const std::string& logFile)
{
    int out = -1;
    // Append mode keeps earlier output when a program is started again into the same log.
    // O_CLOEXEC applies only to the parent's copy, since dup2 onto 1 and 2 clears it.
    if (!logFile.empty())
        out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    else
        out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    Child child;
    child.pid_ = Spawn(argv, env, cwd, out, out);
    close(out);
    return child;
}

Child Child::StartWritingTo(const std::vector<std::string>& argv, int outFd,
                            const std::vector<std::string>& env)
{
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    Child child;
    child.pid_ = Spawn(argv, env, {}, outFd, devnull);
    close(devnull);
    return child;
}

Child Child::Adopt(pid_t pid)
{
    Child child;
    child.pid_ = pid;
    return child;
}

// Setting the moved-from pid to 0 makes its destructor's Stop do nothing.
Child::Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_)
{
    other.pid_ = 0;
}

Child& Child::operator=(Child&& other) noexcept
{
    if (this != &other) {
        // The process this object held is stopped before it takes over the other's.
        Stop();
        pid_ = other.pid_;
        status_ = other.status_;
        other.pid_ = 0;
    }
    return *this;
}

Child::~Child()
{
    Stop();
}

bool Child::Running()
{
    // A stored status means the pid was already reaped, so waitpid is not asked again; a failing
    // waitpid (-1) also reads as not running.
    if (pid_ <= 0 || status_)
        return false;
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = DecodeStatus(status);
        return false;
    }
    return r == 0;
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0)
        return std::nullopt;
    // status_ stays empty when the timeout passes first.
    WaitFor([this] { return !Running(); }, timeout);
    return status_;
}

void Child::Stop()
{
    if (pid_ <= 0)
        return;
    // SIGTERM gets 3 s, then SIGKILL gets 3 s more. The pid is cleared in any case, so later calls
    // do nothing.
    if (Running()) {
        kill(pid_, SIGTERM);
        if (!Wait(3s)) {
            kill(pid_, SIGKILL);
            Wait(3s);
        }
    }
    pid_ = 0;
}

RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              std::chrono::milliseconds timeout)
{
    int pipeFd[2];
    // A failed pipe gives exitCode -1 and no output.
    if (pipe2(pipeFd, O_CLOEXEC) != 0)
        return {};
    // The tools' complaints while a test polls for something are noise; results speak.
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = Spawn(argv, env, {}, pipeFd[1], devnull);
    close(devnull);
    // The parent's write end must be closed, or read would never return 0 and the loop would run
    // until the deadline.
    close(pipeFd[1]);
    RunResult result;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    // Stops at EOF, a read error, a poll timeout or the deadline, keeping whatever output has
    // arrived.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{pipeFd[0], POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0)
            break;
        ssize_t n = read(pipeFd[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.out.append(buffer, size_t(n));
    }
    close(pipeFd[0]);
    int status = 0;
    // A child that is still running after its output ends gets 2 s more; after that it is killed
    // and reported as -1.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 2s)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.exitCode = -1;
            return result;
        }
    }
    result.exitCode = DecodeStatus(status);
    return result;
}

std::optional<int> RunInChild(const std::function<int()>& body, std::chrono::milliseconds limit)
{
    // Only the low 8 bits of body's result survive _exit, so a return of 256 reads as 0.
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0)
        ::_exit(body());
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        // The deadline is checked only after waitpid, so a child that has ended is never killed; a
        // killed child is still reaped.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

std::optional<std::string> RunInChildForText(const std::function<std::string()>& body,
                                             std::chrono::milliseconds limit)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const std::optional<int> code = RunInChild(
        [&] {
            ::close(fds[0]);
            const std::string text = body();
            return ::write(fds[1], text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1;
        },
        limit);
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // Non-blocking, so draining stops once the ended child's data is read, rather than waiting.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    // A nonzero or missing exit code discards whatever text arrived.
    if (code != 0)
        return std::nullopt;
    return text;
}

} // namespace zentrik::testing
