// Small tools for the platform tests: a private temporary folder, environment variables set for
// one test, waiting for a file a child writes, and running the helper program.
#pragma once

#include "child_process.h"
#include "platform/paths.h"
#include "temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zentrik::testing {

// Sets (or, with nullopt, removes) a variable and restores the old state at the end of scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name))
    {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

inline std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::filesystem::path& file, const std::string& text,
                      std::filesystem::perms perms = std::filesystem::perms::owner_read
                                                     | std::filesystem::perms::owner_write)
{
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::filesystem::permissions(file, perms);
}

// Waits (up to 10 s) for a file that another process writes whole.
inline bool WaitForFile(const std::filesystem::path& file)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(file)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// key=value lines; keys in file order are unique here.
inline std::map<std::string, std::string> ReadReport(const std::filesystem::path& file)
{
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

inline std::filesystem::path HelperProgram()
{
    return platform::ProgramFolder() / "platform_test_helper";
}

struct ChildResult {
    int exitCode = -1;
    std::string output;
};

// Runs the helper with `args` to its end (the test's own wait, not the launcher under test): its
// exit code and what it printed, without the last line breaks.
inline ChildResult RunHelper(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{HelperProgram().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult run = Run(argv);
    while (!run.out.empty() && run.out.back() == '\n')
        run.out.pop_back();
    return {run.exitCode, run.out};
}

// Starts the helper with `args`, its standard output on `stdoutFd`.
inline Child StartHelper(const std::vector<std::string>& args, int stdoutFd)
{
    std::vector<std::string> argv{HelperProgram().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Child::StartWritingTo(argv, stdoutFd);
}

} // namespace zentrik::testing
