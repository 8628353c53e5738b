// The control beeps: ControlBeep, the PC-speaker path with its port operations, and the three
// tunes with the pauses their callers take after each tone. The pauses are taken whether beeps
// are on or not, so a tune always takes the same time.
//
// Two paths make a tone. The one this system runs is the kernel-beep path: the tone goes to the
// tone sink. The direct path drives the PC speaker through channel 2 of the 8254 timer and the
// speaker port 0x61 exactly as a program would on hardware where it may; here those ports are the
// platform's model (platform::SpeakerPorts) whose sounding frequency reaches the same tone sink
// while the path waits for the tone's duration.
#pragma once

#include "platform/sound/speaker_ports.h"
#include "platform/time/clock_source.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace zentrik::panel {

// Sounds one tone and returns when it has ended.
class ToneSink {
public:
    virtual ~ToneSink() = default;
    virtual void Beep(unsigned frequencyHz, unsigned durationMs) = 0;
};

struct TuneStep {
    unsigned FrequencyHz;
    unsigned DurationMs;
    unsigned PauseMs; // 0: the next tone follows at once
};

inline constexpr std::array<TuneStep, 3> kShortChime{
    {{2100, 50, 57}, {2244, 50, 57}, {3000, 70, 57}}};
inline constexpr std::array<TuneStep, 3> kLongChime{
    {{2100, 57, 57}, {2244, 57, 57}, {3000, 300, 57}}};
inline constexpr std::array<TuneStep, 4> kUninstallChime{
    {{2244, 70, 57}, {1800, 70, 70}, {2320, 120, 0}, {2370, 50, 57}}};

enum class BeepPath { KernelBeep, DirectPorts };

class ControlBeeps {
public:
    // `beepsOn` says whether CheckBoxBEEP is ticked; it is asked at every operation.
    ControlBeeps(ToneSink& tones, platform::Sleeper& sleeper, std::function<bool()> beepsOn,
                 BeepPath path = BeepPath::KernelBeep);

    // One tone; returns when it has ended; nothing while beeps are off.
    void ControlBeep(unsigned frequencyHz, unsigned durationMs);
    // The direct path's speaker control. Each does nothing while beeps are off.
    void SpeakerOn(unsigned frequencyHz);
    void SpeakerOff();
    void PortWrite(std::uint16_t port, std::uint8_t value);
    std::uint8_t PortRead(std::uint16_t port);

    // Each step's tone, then its pause (also while beeps are off).
    void Play(std::span<const TuneStep> tune);
    void ShortChime() { Play(kShortChime); }
    void LongChime() { Play(kLongChime); }
    void UninstallChime() { Play(kUninstallChime); }

    const platform::SpeakerPorts& Ports() const { return ports_; }

private:
    ToneSink& tones_;
    platform::Sleeper& sleeper_;
    std::function<bool()> beepsOn_;
    BeepPath path_;
    platform::SpeakerPorts ports_;
};

} // namespace zentrik::panel
