// Records what would be started, with the simulated time it happened at.
#pragma once

#include "platform/process/process.h"

#include <functional>
#include <string>
#include <vector>

namespace zentrik::clock::testing {

struct Launch {
    std::string how; // "winexec" or "shell"
    std::string verb;
    std::string file;
    std::string parameters;
    std::string folder;
    int show = -1;
    std::string at; // when, if the test gives a clock
    friend bool operator==(const Launch&, const Launch&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Launch& l)
{
    return os << l.how << '(' << l.verb << ", " << l.file << ", " << l.parameters << ", "
              << l.folder << ", " << l.show << ") at " << l.at;
}

class FakeLauncher final : public platform::Launcher {
public:
    int WinExec(std::string_view commandLine, int showCommand) override
    {
        launches.push_back({"winexec", "", std::string(commandLine), "", "", showCommand, When()});
        if (onLaunch)
            onLaunch(launches.back());
        return winExecResult;
    }
    int ShellExecute(std::string_view verb, std::string_view file, std::string_view parameters,
                     const std::filesystem::path& workingFolder, int showCommand) override
    {
        launches.push_back({"shell", std::string(verb), std::string(file), std::string(parameters),
                            workingFolder.string(), showCommand, When()});
        if (onLaunch)
            onLaunch(launches.back());
        return shellResult;
    }

    int winExecResult = 33;
    int shellResult = 42;
    std::vector<Launch> launches;
    std::function<std::string()> clockText;
    // Runs after each launch is recorded; a test makes starting fail by throwing here.
    std::function<void(const Launch&)> onLaunch;

private:
    std::string When() { return clockText ? clockText() : std::string(); }
};

} // namespace zentrik::clock::testing
