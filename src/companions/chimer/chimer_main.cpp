// Chimer: started by the clock when an alarm with its beep on fires (and by a note that returns
// from a snooze). Sounds the chime once and ends. While one Chimer sounds, another one of the
// same session ends at once, so alarms that fire together do not make a din. With no sound
// device it ends quietly after saying why in the log. Whatever the device does, it ends within
// its deadline, so a device that never answers cannot keep later alarms quiet; every chime that
// does not sound says why in the log.
#include "companions/chimer/chime.h"
#include "companions/chimer/chime_deadline.h"
#include "companions/chimer/chime_lock.h"
#include "companions/chimer/pcm_sink.h"
#include "companions/companion_log.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Set-up, the chime's three seconds and the drain, with room for a slow sound server.
constexpr auto kDeadline = 8s;
// A holder of the lock this long after taking it has outlived its deadline.
constexpr auto kStaleLock = 10s;

} // namespace

int main(int, char**)
{
    using namespace zentrik;
    log::InstallLogPrefix("Chimer");

    // First of all, so that the lock below is never held past it.
    const companions::ChimeDeadline deadline(kDeadline, [] {
        qCWarning(log::companion,
                  "no chime: the sound device did not finish within %lld s; giving up",
                  static_cast<long long>(kDeadline.count()));
        // Another thread may be stuck inside the sound library: end without running anything
        // that could wait for it.
        std::_Exit(1);
    });

    std::optional<companions::ChimeLock> lock;
    // Without a runtime folder (its lookup says why on the log) the chime sounds unguarded.
    if (const auto folder = platform::RuntimeFolder()) {
        lock = companions::ChimeLock::Take(*folder / "chimer.lock", kStaleLock);
        if (lock->CurrentState() == companions::ChimeLock::State::Busy) {
            qCInfo(log::companion, "no chime: another chime is sounding right now");
            return 0;
        }
    } else {
        qCWarning(log::companion, "no runtime folder; chiming anyway");
    }

    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::int16_t> samples = companions::SynthesizeChime();
    const companions::PlayResult result =
        companions::PlaySamples(samples, companions::kChimeSampleRate);
    if (!result.Played) {
        qCWarning(log::companion, "no chime: %s", result.Error.c_str());
        return 1;
    }
    if (!result.Error.empty())
        qCWarning(log::companion, "chime cut short: %s", result.Error.c_str());
    // A device that keeps no time of its own (a file, a null sink) returns at once; the lock is
    // held for the chime's length all the same, so a second alarm in that time stays quiet.
    std::this_thread::sleep_until(start
                                  + std::chrono::milliseconds(companions::kChimeMilliseconds));
    return 0;
}
