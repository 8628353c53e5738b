// The clock's wall clock moved by libfaketime: a clock file a test rewrites while the program
// runs (a jump, a change of speed), and a stretch of the day lived at high speed by the staged
// Vantor beside logging stand-ins for the programs it starts, counting what its alarms started
// and sampling its private dirty memory on the way. The soak in bench/ lives a whole day; the
// end-to-end tests live an hour.
#pragma once

#include "program_folder_e2e.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentrik::testing {

// libfaketime's preload library for programs with threads; empty when it is not installed.
std::string FakeTimeLibrary();

// Local time "YYYY-MM-DD HH:MM:SS" to the epoch and back; nothing for a text that is no time.
std::optional<std::time_t> ParseLocalTime(const std::string& text);
std::string FormatLocalTime(std::time_t at, const char* picture = "%Y-%m-%d %H:%M:%S");

// The fake clock of the programs started with Env(): libfaketime reads its setting from `file`
// at every look at the clock, so a change counts from the moment it is written. Only the
// realtime clock moves with an offset; a speed also scales the monotonic clock and every sleep
// and timeout, which the program's waits need to keep their length in fake time.
class FakeClock {
public:
    explicit FakeClock(std::filesystem::path file) : file_(std::move(file)) {}

    // libfaketime's setting, e.g. "+3600" (an offset in seconds) or "@2026-06-09 23:50:00 x120"
    // (runs from that time at 120 fake seconds a real second). Replaced in one step, so the
    // program never reads half of it.
    void Set(const std::string& setting) const;
    // An offset that makes the realtime clock read `at` now.
    void SetNow(std::time_t at) const;

    // `fakeMonotonic` false keeps the monotonic clock and the sleeps real (a clock set or a
    // resume: the program's own timers do not jump).
    std::vector<std::string> Env(bool fakeMonotonic) const;

private:
    std::filesystem::path file_;
};

struct FakeDayPlan {
    std::string Start = "2026-06-09 23:50:00"; // local; the day begins at this wall time
    int Minutes = 24 * 60;                     // fake minutes lived
    int Speed = 120;                           // fake seconds per real second
    // "hh:nn" of the armed slots, in the order a, b, c, d (at most four): each runs a stand-in
    // with its letter, shows a message and beeps.
    std::vector<std::string> SlotTimes;

    // `count` slots spread evenly over the plan's stretch, to the minute.
    std::vector<std::string> SpreadSlots(int count) const;
};

struct FakeDayReport {
    struct Slot {
        char Letter = 'a';
        std::string Time;
        int Firings = 0;                // the slot's command ran
        std::vector<std::string> Notes; // Notelet's arguments for this slot
    };
    struct MemorySample {
        std::string Moment; // the fake time it was read at (about)
        long PrivateDirtyKb = -1;
    };

    double StartSeconds = 0;    // real seconds until the clock's face showed
    bool StartedInTime = false; // up before the day, with nothing due while it came up
    bool ClockAlive = false;    // still running at the end
    std::vector<Slot> Slots;
    int ChimerStarts = 0;
    int PauserStarts = 0;
    std::vector<std::string> Unexpected; // starts of anything else
    std::vector<MemorySample> Memory;    // at the start, the middle and the end

    // The second half's growth of private dirty memory, and the most that counts as noise.
    long SecondHalfGrowthKb() const;
    long NoiseKb() const;
    bool MemorySteady() const { return SecondHalfGrowthKb() <= NoiseKb(); }
};

class FakeDayE2E : public ProgramFolderE2E {
protected:
    void SetUp() override;

    // Lives the plan: the clock starts in the hour before the day and is moved to the day's start
    // once its face shows, so a slow start costs the day nothing. Nothing may be due in that
    // hour. `say` is told each start on the way, with the fake time it was seen at.
    FakeDayReport LiveDay(const FakeDayPlan& plan,
                          const std::function<void(const std::string&)>& say = {});
};

} // namespace zentrik::testing
