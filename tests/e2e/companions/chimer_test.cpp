// Chimer through ALSA's real "default" device, routed by the session's asoundrc to a file:
// what it plays is recorded and measured.
#include "companions_fixture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentrik::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using ChimerTest = CompanionE2E;

constexpr double kRate = 48000.0;

// The home folder's asoundrc sends the default device to `file` (raw 16-bit samples).
void RouteDefaultToFile(const fs::path& home, const fs::path& file)
{
    WriteBytes(home / ".asoundrc", "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \""
                                       + file.string() + "\"\n  format \"raw\"\n}\n");
}

std::vector<std::int16_t> Samples(const fs::path& file)
{
    const std::string bytes = ReadBytes(file);
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

// Strength of one frequency in samples [from, from + count): the Goertzel filter.
double Level(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count, double hz)
{
    const double w = 2.0 * M_PI * hz / kRate;
    const double c = 2.0 * std::cos(w);
    double a = 0, b = 0;
    for (std::size_t i = from; i < from + count && i < s.size(); ++i) {
        const double x = s[i] + c * a - b;
        b = a;
        a = x;
    }
    return std::sqrt(a * a + b * b - c * a * b) / static_cast<double>(count);
}

// The strongest frequency between 500 and 1600 Hz, to 1 Hz.
double Pitch(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count)
{
    double best = 0, bestHz = 0;
    for (double hz = 500; hz <= 1600; hz += 1) {
        const double level = Level(s, from, count, hz);
        if (level > best) {
            best = level;
            bestHz = hz;
        }
    }
    return bestHz;
}

// Two rising phrases G5 C6 E6 (784, 1046.5, 1318.5 Hz) at 0, 0.25, 0.5 s and 1.1, 1.35,
// 1.6 s; three seconds in all, ending in silence.
TEST_F(ChimerTest, PlaysTheDesignedNotesForThreeSecondsOnTheDefaultDevice)
{
    const fs::path record = root_ / "chime.raw";
    RouteDefaultToFile(home_, record);
    const auto start = std::chrono::steady_clock::now();
    Child chimer = Child::Start({(kApp / "Chimer").string()}, Env());
    ASSERT_EQ(chimer.Wait(20s), 0);
    // The chime's length even on a device that keeps no time: the lock covers the sound.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);

    const std::vector<std::int16_t> s = Samples(record);
    ASSERT_EQ(s.size(), 3 * 48000u);

    struct Note {
        double start;
        double hz;
    };
    const Note notes[] = {{0.00, 784.0}, {0.25, 1046.5}, {0.50, 1318.5},
                          {1.10, 784.0}, {1.35, 1046.5}, {1.60, 1318.5}};
    const double pitches[] = {784.0, 1046.5, 1318.5};
    for (const Note& n : notes) {
        SCOPED_TRACE(::testing::Message() << n.hz << " Hz at " << n.start << " s");
        const auto from = static_cast<std::size_t>((n.start + 0.01) * kRate);
        const std::size_t count = static_cast<std::size_t>(0.2 * kRate);
        EXPECT_NEAR(Pitch(s, from, count), n.hz, 3.0);
        // The new note stands out over the ones still ringing.
        for (double other : pitches) {
            if (other != n.hz) {
                EXPECT_GT(Level(s, from, count, n.hz), 1.3 * Level(s, from, count, other));
            }
        }
    }

    int peak = 0;
    for (std::int16_t v : s)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 8000);  // well audible
    EXPECT_LT(peak, 32767); // never clipped
    int tail = 0;
    for (std::size_t i = s.size() - 480; i < s.size(); ++i)
        tail = std::max(tail, std::abs(static_cast<int>(s[i])));
    EXPECT_LT(tail, 50);                        // the last 10 ms: silence, no click at the end
    EXPECT_GT(Level(s, 0, 4800, 784.0), 500.0); // it starts at once
}

// A second Chimer while one sounds ends at once without a sound; with no device Chimer ends
// quietly and says why in the log.
TEST_F(ChimerTest, SecondChimeStaysQuietAndNoDeviceEndsQuietly)
{
    const fs::path first = root_ / "first.raw";
    RouteDefaultToFile(home_, first);
    Child a = Child::Start({(kApp / "Chimer").string()}, Env());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(runtime_ / "zentrik" / "chimer.lock"); }, 5s));

    const fs::path otherHome = root_ / "other-home";
    fs::create_directories(otherHome);
    const fs::path second = root_ / "second.raw";
    RouteDefaultToFile(otherHome, second);
    Child b = Child::Start({(kApp / "Chimer").string()}, Env({"HOME=" + otherHome.string()}));
    EXPECT_EQ(b.Wait(2s), 0);
    EXPECT_TRUE(a.Running());
    EXPECT_FALSE(fs::exists(second));
    EXPECT_EQ(a.Wait(10s), 0);
    EXPECT_EQ(fs::file_size(first), 3 * 48000u * 2);

    // Once it has ended, the next one sounds.
    Child c = Child::Start({(kApp / "Chimer").string()}, Env({"HOME=" + otherHome.string()}));
    EXPECT_EQ(c.Wait(10s), 0);
    EXPECT_EQ(fs::file_size(second), 3 * 48000u * 2);

    WriteBytes(home_ / ".asoundrc", "pcm.!default { type hw; card 31 }\n");
    const fs::path log = root_ / "chimer.log";
    Child d = Child::Start({(kApp / "Chimer").string()}, Env(), {}, log.string());
    EXPECT_EQ(d.Wait(5s), 1);
    EXPECT_NE(ReadBytes(log).find("Chimer: companion: no chime: cannot open sound device"),
              std::string::npos)
        << ReadBytes(log);
}

// The session's lock, in the runtime folder Chimer uses (made as the program makes it).
fs::path LockPath(const fs::path& runtime)
{
    const fs::path folder = runtime / "zentrik";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder / "chimer.lock";
}

// A sound device whose opening never ends: ALSA's file plugin writing into a FIFO that nobody
// reads waits in open() for a reader.
TEST_F(ChimerTest, ADeviceThatNeverOpensEndsAtTheDeadlineAndDoesNotSilenceLaterChimes)
{
    const fs::path fifo = root_ / "nobody-reads";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RouteDefaultToFile(home_, fifo);
    const fs::path stuckLog = root_ / "stuck.log";
    const auto start = std::chrono::steady_clock::now();
    Child stuck = Child::Start({(kApp / "Chimer").string()}, Env(), {}, stuckLog.string());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(LockPath(runtime_)); }, 5s));

    const fs::path otherHome = root_ / "other-home";
    fs::create_directories(otherHome);
    const fs::path record = root_ / "record.raw";
    RouteDefaultToFile(otherHome, record);
    const std::vector<std::string> otherEnv = Env({"HOME=" + otherHome.string()});

    // While the stuck one is within its time, a second chime stays quiet and says so.
    const fs::path quietLog = root_ / "quiet.log";
    Child quiet = Child::Start({(kApp / "Chimer").string()}, otherEnv, {}, quietLog.string());
    EXPECT_EQ(quiet.Wait(3s), 0);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_NE(ReadBytes(quietLog).find("Chimer: companion: no chime: another chime is sounding"),
              std::string::npos)
        << ReadBytes(quietLog);

    EXPECT_EQ(stuck.Wait(15s), 1) << "the stuck chime never ended";
    EXPECT_GE(std::chrono::steady_clock::now() - start, 7s);
    EXPECT_NE(ReadBytes(stuckLog).find("Chimer: companion: no chime: the sound device did not "
                                       "finish"),
              std::string::npos)
        << ReadBytes(stuckLog);

    Child next = Child::Start({(kApp / "Chimer").string()}, otherEnv);
    EXPECT_EQ(next.Wait(10s), 0);
    EXPECT_TRUE(fs::exists(record) && fs::file_size(record) == 3 * 48000u * 2)
        << "the chime after the stuck one stayed quiet";
}

// A folder, a FIFO, a link or another kind of file at the lock's place is set aside with a line
// in the log, and the chime sounds; what a link led to is left alone.
TEST_F(ChimerTest, WhateverStandsAtTheLocksPlaceIsSetAsideAndTheChimeSounds)
{
    const fs::path lock = LockPath(runtime_);
    const fs::path elsewhere = root_ / "elsewhere.txt";
    WriteBytes(elsewhere, "not a lock\n");
    const struct Case {
        const char* name;
        std::function<bool()> plant; // false: cannot be made here
    } cases[] = {
        {"folder",
         [&] {
             fs::create_directories(lock);
             WriteBytes(lock / "kept.txt", "mine\n");
             return true;
         }},
        {"FIFO", [&] { return mkfifo(lock.c_str(), 0600) == 0; }},
        {"link", [&] { return fs::create_symlink(elsewhere, lock), true; }},
        {"another user's file",
         [&] {
             WriteBytes(lock, "theirs\n");
             return ::geteuid() == 0 && ::chown(lock.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(lock);
        if (!c.plant())
            continue;
        const fs::path record = root_ / "record.raw";
        fs::remove(record);
        RouteDefaultToFile(home_, record);
        const fs::path log = root_ / "chimer.log";
        fs::remove(log);
        Child chimer = Child::Start({(kApp / "Chimer").string()}, Env(), {}, log.string());
        EXPECT_EQ(chimer.Wait(15s), 0);
        EXPECT_TRUE(fs::exists(record) && fs::file_size(record) == 3 * 48000u * 2) << "no chime";
        EXPECT_NE(ReadBytes(log).find("stands where the chime lock belongs"), std::string::npos)
            << ReadBytes(log);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    }
    EXPECT_EQ(ReadBytes(elsewhere), "not a lock\n");
    bool folderKept = false;
    for (const auto& entry : fs::directory_iterator(lock.parent_path()))
        if (fs::exists(entry.path() / "kept.txt"))
            folderKept = ReadBytes(entry.path() / "kept.txt") == "mine\n";
    EXPECT_TRUE(folderKept) << "the folder's content was not kept aside";
}

// A holder of the lock within a chime's time keeps the next chime quiet (and the log says so);
// one that has held it far longer (a stopped or hung process) loses it, and the chime sounds.
TEST_F(ChimerTest, AHolderPastEveryChimesDeadlineLosesTheLock)
{
    const fs::path lock = LockPath(runtime_);
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const fs::path record = root_ / "record.raw";
    RouteDefaultToFile(home_, record);

    const fs::path freshLog = root_ / "fresh.log";
    Child fresh = Child::Start({(kApp / "Chimer").string()}, Env(), {}, freshLog.string());
    EXPECT_EQ(fresh.Wait(10s), 0);
    EXPECT_FALSE(fs::exists(record)) << "sounded beside a chime still within its time";
    EXPECT_NE(ReadBytes(freshLog).find("another chime is sounding"), std::string::npos)
        << ReadBytes(freshLog);

    // The holder took the lock a minute ago and never let go.
    fs::last_write_time(lock, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    const fs::path staleLog = root_ / "stale.log";
    Child chimer = Child::Start({(kApp / "Chimer").string()}, Env(), {}, staleLog.string());
    EXPECT_EQ(chimer.Wait(10s), 0);
    EXPECT_TRUE(fs::exists(record) && fs::file_size(record) == 3 * 48000u * 2)
        << "a stuck holder kept the chime quiet";
    EXPECT_NE(ReadBytes(staleLog).find("taking it over"), std::string::npos) << ReadBytes(staleLog);
    ::close(fd);
}

} // namespace
} // namespace zentrik::testing
