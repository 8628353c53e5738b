/*
 * Runs the window helper program as a forked child whose standard output goes to a pipe, and
 * collects that output as lines; PrivateRuntime gives a test a fresh temporary XDG_RUNTIME_DIR and
 * removes it afterwards. The constructor blocks until the helper logs "ready". WaitFor, Count and
 * Lines all pull data through ReadSome, which appends to partial_ and moves each complete line
 * into lines_, so later calls still see earlier lines. WaitExit records a successful reap in
 * reaped_, and the destructor kills and reaps the child only when that has not happened.
 */
#include "helper_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zentrik::testing {

using Clock = std::chrono::steady_clock;

PrivateRuntime::PrivateRuntime()
{
    // mkdtemp rewrites the XXXXXX in this buffer in place and creates the folder with mode 0700;
    // setenv then overwrites XDG_RUNTIME_DIR for the whole test process, and the destructor does
    // not restore it.
    char pattern[] = "/tmp/zentrik-wintest-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

PrivateRuntime::~PrivateRuntime()
{
    // Removal errors land in ec and are ignored, so a destructor never throws.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

HelperProcess::HelperProcess(std::vector<std::string> arguments)
{
    int pipeFds[2];
    // O_CLOEXEC closes the read end in the helper at exec; the copy dup2 makes onto stdout does
    // not carry the flag, so the helper keeps its output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argv{ZENTRIK_WINDOW_HELPER};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // raw points into the strings of argv, so argv must stay alive until execv; both are built
    // before fork.
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    out_ = pipeFds[0];
    if (!WaitFor("ready"))
        throw std::runtime_error("window helper did not start");
}

HelperProcess::~HelperProcess()
{
    if (!reaped_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        ::close(out_);
}

bool HelperProcess::ReadSome(int timeoutMs)
{
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return false;
    char buffer[4096];
    ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    partial_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t at; (at = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, at));
        partial_.erase(0, at + 1);
    }
    return true;
}

bool HelperProcess::WaitFor(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // seen starts at 0 on every call, so a matching line logged before the call also counts.
    for (std::size_t seen = 0;;) {
        for (; seen < lines_.size(); ++seen)
            if (lines_[seen].find(text) != std::string::npos)
                return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // ReadSome also returns false at end of file, where poll reports the pipe ready at once;
        // the short sleep keeps that case from spinning until the deadline.
        if (!ReadSome(static_cast<int>(left.count())) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // pipe closed: let time pass
    }
}

int HelperProcess::Count(const std::string& text)
{
    // A zero timeout drains only what is already in the pipe, without waiting.
    while (ReadSome(0)) {}
    int n = 0;
    for (const std::string& line : lines_)
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

const std::vector<std::string>& HelperProcess::Lines()
{
    while (ReadSome(0)) {}
    return lines_;
}

int HelperProcess::WaitExit(std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns 0 while the child still runs, so the loop polls every 10 ms until the
        // deadline.
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void HelperProcess::Kill(int signal)
{
    ::kill(pid_, signal);
}

} // namespace zentrik::testing
