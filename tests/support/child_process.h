// The tests' one way of running something in another process: a program started as a child
// (ended when the test lets go of it), a program run to its end with its output, and a piece of
// the test itself run in a forked child with a time limit, so that code which would hang
// (blocked in open() on a FIFO, waiting on a lock for ever) fails the test instead of stopping
// the test program.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zentrik::testing {

// A child process, ended (SIGTERM, then SIGKILL) when the object goes.
class Child {
public:
    Child() = default;
    // `env` entries override the inherited environment ("NAME=value"); `cwd` empty = inherit.
    static Child Start(const std::vector<std::string>& argv,
                       const std::vector<std::string>& env = {}, const std::string& cwd = {},
                       const std::string& logFile = {});
    // Its standard output (and nothing else) goes to `outFd`, e.g. a pipe several children share.
    static Child StartWritingTo(const std::vector<std::string>& argv, int outFd,
                                const std::vector<std::string>& env = {});
    // Takes charge of a child started otherwise.
    static Child Adopt(pid_t pid);
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    ~Child();

    pid_t Pid() const { return pid_; }
    bool Running();
    // Waits for the end; the exit code (128 + signal for a signal), nothing on timeout.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    void Stop();

private:
    pid_t pid_ = 0;
    std::optional<int> status_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
};
// Runs a program to its end, stdout captured (stderr dropped).
RunResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(20));

// fork + exec of `argv` (looked up on PATH) in its own process group, standard input from
// /dev/null, standard output and error to the descriptors given (-1: inherited); `env` entries
// override the inherited environment ("NAME" alone removes one); `keepFd` survives the exec.
// The child's pid, -1 when it could not be made.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& cwd, int outFd, int errFd, int keepFd = -1);

// Runs `body` in a forked child. Only for tests that have started no threads of their own.
// The child's exit code (what `body` returned), or nothing when it ran out of time (it is
// killed) or died of a signal.
std::optional<int> RunInChild(const std::function<int()>& body,
                              std::chrono::milliseconds limit = std::chrono::seconds(10));
// The same for a body that answers with a text (up to a pipe's worth): nothing when the child
// ran out of time or did not end normally.
std::optional<std::string>
RunInChildForText(const std::function<std::string()>& body,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace zentrik::testing
