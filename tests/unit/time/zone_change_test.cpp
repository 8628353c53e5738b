// The local time follows the system's time zone while the process runs: the zone file is
// switched under a running process (bind mounts in a private mount namespace, as root) and the
// next reading shows the new zone; the readings without a look at the zone file then keep it.
#include "child_process.h"
#include "platform/time/datetime.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace zentrik::platform {
namespace {

constexpr int kSkip = 77;
constexpr const char* kZoneFile = "/etc/localtime";

// Minutes east of UTC of what `read` (LocalDateTime::Now unless told) shows, in (-720, 720].
int ShownOffsetMinutes(LocalDateTime (*read)() = &LocalDateTime::Now)
{
    for (;;) {
        const std::time_t before = std::time(nullptr);
        const LocalDateTime local = read();
        const std::time_t after = std::time(nullptr);
        if (before / 60 != after / 60)
            continue; // a minute began in between: read again
        std::tm utc{};
        ::gmtime_r(&before, &utc);
        int diff = (local.Hour * 60 + local.Minute) - (utc.tm_hour * 60 + utc.tm_min);
        diff = ((diff % 1440) + 1440) % 1440;
        return diff > 720 ? diff - 1440 : diff;
    }
}

// In the child: exits 0 when every reading showed its zone, kSkip when the zone file cannot be
// switched here, else the number of the reading that was wrong.
[[noreturn]] void SwitchZonesAndRead()
{
    ::unsetenv("TZ"); // the system's zone, not one named by the environment
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        std::fprintf(stderr, "no private mount namespace: %s\n", std::strerror(errno));
        ::_exit(kSkip);
    }
    const struct {
        const char* zone;
        int offset;
    } steps[] = {
        {"Etc/GMT-9", 9 * 60}, // east of Greenwich, despite the sign
        {"Etc/GMT+5", -5 * 60},
        {nullptr, 9 * 60}, // the top mount goes: the first zone again
    };
    ShownOffsetMinutes(); // the zone as the process found it is loaded
    int step = 0;
    for (const auto& s : steps) {
        ++step;
        if (s.zone != nullptr) {
            const std::string file = std::string("/usr/share/zoneinfo/") + s.zone;
            if (::mount(file.c_str(), kZoneFile, nullptr, MS_BIND, nullptr) != 0) {
                std::fprintf(stderr, "cannot mount %s on %s: %s\n", file.c_str(), kZoneFile,
                             std::strerror(errno));
                ::_exit(kSkip);
            }
        } else if (::umount(kZoneFile) != 0) {
            ::_exit(100);
        }
        const int shown = ShownOffsetMinutes();
        if (shown != s.offset) {
            std::fprintf(stderr, "step %d: offset %d min, expected %d\n", step, shown, s.offset);
            ::_exit(step);
        }
        // The readings that skip the look at the zone file keep the zone Now() loaded.
        const int kept = ShownOffsetMinutes(&LocalDateTime::NowInLoadedZone);
        if (kept != s.offset) {
            std::fprintf(stderr, "step %d: without a look, offset %d min, expected %d\n", step,
                         kept, s.offset);
            ::_exit(10 + step);
        }
    }
    ::_exit(0);
}

TEST(ZoneChange, NextReadingFollowsTheSystemZoneSwitchedUnderTheRunningProcess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching the zone file needs root (a private mount namespace)";
    if (!std::filesystem::exists(kZoneFile)
        || !std::filesystem::exists("/usr/share/zoneinfo/Etc/GMT-9"))
        GTEST_SKIP() << "no zone files (tzdata) on this system";
    const std::optional<int> code =
        zentrik::testing::RunInChild([]() -> int { SwitchZonesAndRead(); });
    ASSERT_TRUE(code) << "the child did not end by itself";
    if (*code == kSkip)
        GTEST_SKIP() << "the zone file cannot be switched here (see stderr)";
    EXPECT_EQ(*code, 0) << "the reading after that zone switch kept the old zone";
}

} // namespace
} // namespace zentrik::platform
