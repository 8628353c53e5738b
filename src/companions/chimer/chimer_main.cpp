// Chimer: started by the clock when an alarm with its beep on fires (and by a note that returns
// from a snooze). Sounds the chime once and ends. While one Chimer sounds, another one of the
// same session ends at once, so alarms that fire together do not make a din. With no sound
// device it ends quietly after saying why in the log.
#include "companions/chimer/chime.h"
#include "companions/chimer/pcm_sink.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <thread>

int main(int, char**)
{
    using namespace zentrik;
    log::InstallLogPrefix("Chimer");

    std::unique_ptr<QLockFile> lock;
    // Without a runtime folder (its lookup says why on the log) the chime sounds unguarded.
    if (const auto folder = platform::RuntimeFolder()) {
        lock =
            std::make_unique<QLockFile>(QString::fromStdString((*folder / "chimer.lock").string()));
        // A lock left by a Chimer that died is taken over (QLockFile checks its process).
        if (!lock->tryLock(0)) {
            if (lock->error() == QLockFile::LockFailedError)
                return 0; // another chime is sounding right now
            qCWarning(log::companion, "cannot take the chime lock; chiming anyway");
        }
    } else {
        qCWarning(log::companion, "no runtime folder; chiming anyway");
    }

    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::int16_t> samples = companions::SynthesizeChime();
    const companions::PlayResult result =
        companions::PlaySamples(samples, companions::kChimeSampleRate);
    if (!result.played) {
        qCWarning(log::companion, "no chime: %s", result.error.c_str());
        return 1;
    }
    if (!result.error.empty())
        qCWarning(log::companion, "chime cut short: %s", result.error.c_str());
    // A device that keeps no time of its own (a file, a null sink) returns at once; the lock is
    // held for the chime's length all the same, so a second alarm in that time stays quiet.
    std::this_thread::sleep_until(start
                                  + std::chrono::milliseconds(companions::kChimeMilliseconds));
    return 0;
}
