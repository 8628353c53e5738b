// Runs the window helper program as a real child process and reads what it logs; gives each
// test its own runtime folder so tests never see each other's windows.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zentrik::testing {

// A private XDG_RUNTIME_DIR for the life of the object.
class PrivateRuntime {
public:
    PrivateRuntime();
    ~PrivateRuntime();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class HelperProcess {
public:
    explicit HelperProcess(std::vector<std::string> arguments = {});
    ~HelperProcess(); // kills the helper if it still runs

    pid_t Pid() const { return pid_; }

    // Waits until a line containing `text` has been logged (counting from the first line);
    // false after `timeout`.
    bool WaitFor(const std::string& text,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Lines containing `text` logged so far, after reading whatever is waiting in the pipe.
    int Count(const std::string& text);
    const std::vector<std::string>& Lines();

    // Waits for the process to end; its wait status, or -1 after `timeout`.
    int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void Kill(int signal);

private:
    bool ReadSome(int timeoutMs);

    pid_t pid_ = -1;
    int out_ = -1;
    bool reaped_ = false;
    std::string partial_;
    std::vector<std::string> lines_;
};

} // namespace zentrik::testing
