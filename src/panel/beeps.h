// The control beeps: ControlBeep, the PC-speaker path with its port operations, and the three
// tunes with the pauses their callers take after each tone. The pauses are taken whether beeps
// are on or not, so a tune always takes the same time.
//
// Two paths make a tone. The one this system runs is the kernel-beep path: the tone goes to the
// tone sink. The direct path drives the PC speaker through channel 2 of the 8254 timer and the
// speaker port 0x61 exactly as a program would on hardware where it may; here those ports are a
// model (SpeakerPorts) whose sounding frequency reaches the same tone sink while the path waits
// for the tone's duration.
#pragma once

#include "platform/time/clock_source.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace zentrik::panel {

// Sounds one tone and returns when it has ended.
class ToneSink {
public:
    virtual ~ToneSink() = default;
    virtual void Beep(unsigned frequencyHz, unsigned durationMs) = 0;
};

// Port 0x61 (bit 0 gates timer channel 2, bit 1 connects it to the speaker) and the 8254's
// control port 0x43 and channel 2 counter 0x42.
class SpeakerPorts {
public:
    static constexpr std::uint16_t kSpeakerPort = 0x61;
    static constexpr std::uint16_t kTimerControlPort = 0x43;
    static constexpr std::uint16_t kChannel2Port = 0x42;
    static constexpr unsigned kTimerClockHz = 1193181;

    void Out(std::uint16_t port, std::uint8_t value);
    std::uint8_t In(std::uint16_t port) const;

    struct Write {
        std::uint16_t port;
        std::uint8_t value;
        friend bool operator==(const Write&, const Write&) = default;
    };
    // The bytes written last (up to 1024), in order, as a logic analyser on the bus would show
    // them.
    const std::vector<Write>& Writes() const { return writes_; }

    // Channel 2's divisor once both of its bytes have been written (0 counts as 65536); 0 before.
    unsigned Divisor() const { return divisor_; }
    // The frequency the speaker sounds at: gate and speaker bits on, channel 2 in a square-wave
    // mode with a divisor loaded; 0 when silent.
    unsigned SoundingHz() const;

private:
    std::uint8_t speaker_ = 0;
    std::uint8_t mode_ = 0;   // channel 2's counting mode from its last control word
    bool lowByteNext_ = true; // the low/high flip-flop of a low-then-high access
    std::uint8_t lowByte_ = 0;
    unsigned divisor_ = 0;
    std::vector<Write> writes_;
};

struct TuneStep {
    unsigned frequencyHz;
    unsigned durationMs;
    unsigned pauseMs; // 0: the next tone follows at once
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

    const SpeakerPorts& ports() const { return ports_; }

private:
    ToneSink& tones_;
    platform::Sleeper& sleeper_;
    std::function<bool()> beepsOn_;
    BeepPath path_;
    SpeakerPorts ports_;
};

} // namespace zentrik::panel
