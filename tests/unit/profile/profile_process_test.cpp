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

#include <atomic>
#include <chrono>
#include <optional>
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

// A writer that writes key by key, or in stores of many keys under one lock (the panel's full
// store is 39 keys).
class ProfileKilledWriter : public ::testing::TestWithParam<int> {};

TEST_P(ProfileKilledWriter, NeverLeavesATornFile)
{
    const int storeSize = GetParam();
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
            std::optional<ProfileStoreLock> store;
            for (int i = from; i < kSteps; ++i) {
                if (storeSize > 0 && (i - from) % storeSize == 0) {
                    store.reset();
                    store.emplace(file);
                }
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
    // The last kill most likely hit a writer in the middle (in a store: holding the lock); the
    // next writer carries on.
    WritePrivateProfileString("S1", "after", "kill", file);
    EXPECT_EQ(GetPrivateProfileString("S1", "after", "", file), "kill");
}

INSTANTIATE_TEST_SUITE_P(KeyByKeyAndInStores, ProfileKilledWriter, ::testing::Values(0, 39));

// Whole stores under one lock in one process, single keys in another: every key of both is
// there at the end, and each store's keys all carry its values.
TEST(ProfileStores, AStoreLosesNoKeyOfAnotherWriter)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WriteBytes(file, "; shared\n[vars]\nkeep=me\n");
    constexpr int kStores = 30;
    constexpr int kStoreKeys = 39;
    constexpr int kSingles = 1500;

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    auto start = [&](auto body) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            (void)::read(go[0], &c, 1);
            try {
                body();
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        return pid;
    };
    const pid_t storer = start([&] {
        IniFile ini(file);
        for (int n = 1; n <= kStores; ++n) {
            ProfileStoreLock store(file);
            for (int k = 0; k < kStoreKeys; ++k)
                ini.WriteString(k % 3 ? "vars" : "Main", "S" + std::to_string(k),
                                "store " + std::to_string(n));
            ini.Flush();
        }
    });
    const pid_t single = start([&] {
        for (int i = 0; i < kSingles; ++i)
            WritePrivateProfileString(i % 2 ? "vars" : "other", "W" + std::to_string(i),
                                      std::to_string(i), file);
    });
    ASSERT_GT(storer, 0);
    ASSERT_GT(single, 0);
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_EQ(WaitExitCode(storer), 0);
    EXPECT_EQ(WaitExitCode(single), 0);

    int lost = 0;
    for (int i = 0; i < kSingles; ++i)
        if (GetPrivateProfileString(i % 2 ? "vars" : "other", "W" + std::to_string(i), "?", file)
            != std::to_string(i))
            ++lost;
    EXPECT_EQ(lost, 0);
    for (int k = 0; k < kStoreKeys; ++k)
        EXPECT_EQ(
            GetPrivateProfileString(k % 3 ? "vars" : "Main", "S" + std::to_string(k), "?", file),
            "store " + std::to_string(kStores))
            << k;
    EXPECT_EQ(GetPrivateProfileString("vars", "keep", "", file), "me");
}

// While a store holds the lock, a writer on another thread waits for its end, then writes
// without losing any of the store's keys; a write of the storing thread through another
// spelling of the path goes through the lock it holds instead of waiting for itself.
TEST(ProfileStores, OtherWritersWaitForTheStoreAndItsOwnThreadDoesNot)
{
    TempFolder dir;
    fs::create_directory(dir / "sub");
    const auto file = dir / "Vantor.ini";
    const auto otherSpelling = dir / "sub" / ".." / "." / "Vantor.ini";
    WriteBytes(file, "[vars]\n");

    // The storing thread runs in a child, so that waiting for itself fails the test instead of
    // hanging it.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::alarm(20);
        std::atomic<bool> written{false};
        std::thread other;
        {
            ProfileStoreLock store(file);
            WritePrivateProfileString("vars", "first", "1", file); // takes the lock
            other = std::thread([&] {
                WritePrivateProfileString("vars", "other", "x", file);
                written = true;
            });
            WritePrivateProfileString("vars", "second", "2", otherSpelling);
            // That the other thread waits for the store takes a bounded wait, with the lock held.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            WritePrivateProfileString("Main", "third", "3", file);
            if (written)
                ::_exit(4); // the other thread did not wait for the store
        }
        other.join();
        const bool all = GetPrivateProfileString("vars", "first", "", file) == "1"
                         && GetPrivateProfileString("vars", "second", "", file) == "2"
                         && GetPrivateProfileString("Main", "third", "", file) == "3"
                         && GetPrivateProfileString("vars", "other", "", file) == "x";
        ::_exit(all ? 0 : 5);
    }
    EXPECT_EQ(WaitExitCode(pid), 0) << "4: no wait, 5: a key lost, 142: waited for itself";
}

} // namespace
