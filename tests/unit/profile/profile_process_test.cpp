// Several processes writing one file: no key is lost, and a writer killed at any moment leaves
// the file as it was before or after one whole key write.
#include "platform/profile/profile.h"
#include "platform/profile/profile_format_p.h"
#include "temp_folder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace zentrik::platform;
using zentrik::testing::ReadBytes;
using zentrik::testing::TempFolder;
using zentrik::testing::WriteBytes;
namespace fs = std::filesystem;

namespace {

int WaitExitCode(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ProfileProcesses, TwoWritersOfDifferentKeysLoseNone)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WriteBytes(file, "; shared by two writers\n[vars]\nkeep=me\n");
    constexpr int kKeys = 1000;

    // Both start together from a pipe, so their writes really interleave.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> writers;
    for (int p = 0; p < 2; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            char c;
            (void)::read(go[0], &c, 1);
            try {
                for (int i = 0; i < kKeys; ++i) {
                    // Half the keys share one section, half go to a section of their own.
                    std::string section = i % 2 ? "vars" : "P" + std::to_string(p);
                    WritePrivateProfileString(section,
                                              "P" + std::to_string(p) + "K" + std::to_string(i),
                                              std::to_string(p * kKeys + i), file);
                }
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        writers.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]); // end of file on the pipe releases both
    for (pid_t pid : writers)
        EXPECT_EQ(WaitExitCode(pid), 0);

    int missing = 0;
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kKeys; ++i) {
            std::string section = i % 2 ? "vars" : "P" + std::to_string(p);
            std::string got = GetPrivateProfileString(
                section, "P" + std::to_string(p) + "K" + std::to_string(i), "(missing)", file);
            if (got != std::to_string(p * kKeys + i))
                ++missing;
        }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(GetPrivateProfileString("vars", "keep", "", file), "me");
    EXPECT_TRUE(ReadBytes(file).starts_with("; shared by two writers\n[vars]\nkeep=me\n"));
}

struct Step {
    std::string section, key, value;
};

// A fixed sequence of writes that adds keys and sections, rewrites keys and changes the size.
Step StepAt(int i)
{
    return {"S" + std::to_string(i % 5), "K" + std::to_string((i * 7) % 23),
            std::string(static_cast<std::size_t>((i * 13) % 41), 'x') + std::to_string(i)};
}

TEST(ProfileProcesses, WriterKilledAtRandomMomentsNeverLeavesATornFile)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    const std::string seed = "; seed\r\n[S1]\r\nK0=start\r\n\r\n";
    constexpr int kSteps = 4000;

    // What the file must hold after each number of whole writes.
    std::vector<std::string> states{seed};
    for (int i = 0; i < kSteps; ++i) {
        Step s = StepAt(i);
        profile_detail::Profile p(states.back());
        states.push_back(p.WithValue(s.section, s.key, s.value));
    }

    WriteBytes(file, seed);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayUs(0, 6000);
    int done = 0; // whole writes the file is known to hold
    int kills = 0, torn = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (kills < 300 && std::chrono::steady_clock::now() < deadline) {
        const int from = done;
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = from; i < kSteps; ++i) {
                Step s = StepAt(i);
                WritePrivateProfileString(s.section, s.key, s.value, file);
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(pid, SIGKILL);
        WaitExitCode(pid);
        ++kills;

        const std::string now = ReadBytes(file);
        auto it = std::find(states.begin() + from, states.end(), now);
        if (it == states.end()) {
            ++torn;
            ADD_FAILURE() << "after kill " << kills << " the file matches no whole write:\n" << now;
            break;
        }
        done = static_cast<int>(it - states.begin());
        if (done == kSteps) {
            WriteBytes(file, seed);
            done = 0;
        }
    }
    EXPECT_EQ(torn, 0);
    EXPECT_GE(kills, 100);
    // The last kill most likely hit a writer in the middle; the next writer carries on.
    WritePrivateProfileString("S1", "after", "kill", file);
    EXPECT_EQ(GetPrivateProfileString("S1", "after", "", file), "kill");
}

} // namespace
