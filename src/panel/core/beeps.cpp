/*
 * Implements the control beeps. Every operation asks beepsOn first. The kernel path hands each
 * tone to the tone sink. The direct path programs the modelled speaker ports and lets the sink
 * sound whatever frequency they end up at. Tunes play each step and then its pause, and the pauses
 * are taken even when silent.
 */
#include "panel/core/beeps.h"

namespace zentrik::panel {

using platform::SpeakerPorts;

namespace {
constexpr std::uint8_t kGateAndSpeaker = SpeakerPorts::kGateAndSpeaker;
constexpr std::uint8_t kSquareWaveControl = 0xB6; // channel 2, low then high byte, mode 3, binary
// Below 19 Hz the divisor 1193181 / f would not fit in 16 bits: at 19 Hz it is 62799, at 18 Hz it
// would be 66287.
constexpr unsigned kLowestTone = 19;
} // namespace

ControlBeeps::ControlBeeps(ToneSink& tones, platform::Sleeper& sleeper,
                           std::function<bool()> beepsOn, BeepPath path)
    : tones_(tones), sleeper_(sleeper), beepsOn_(std::move(beepsOn)), path_(path)
{}

void ControlBeeps::ControlBeep(unsigned frequencyHz, unsigned durationMs)
{
    if (!beepsOn_())
        return;
    if (path_ == BeepPath::KernelBeep) {
        tones_.Beep(frequencyHz, durationMs);
        return;
    }
    SpeakerOn(frequencyHz);
    // The wait while the speaker is on is the tone itself.
    if (const unsigned hz = ports_.SoundingHz())
        tones_.Beep(hz, durationMs);
    else
        sleeper_.Sleep(durationMs);
    SpeakerOff();
}

void ControlBeeps::SpeakerOn(unsigned frequencyHz)
{
    if (!beepsOn_() || frequencyHz < kLowestTone)
        return;
    // For 2100 Hz the divisor is 568 (0x238): the low byte 0x38 is written first, then the high
    // byte 0x02.
    const unsigned divisor = SpeakerPorts::kTimerClockHz / frequencyHz;
    const std::uint8_t status = PortRead(SpeakerPorts::kSpeakerPort);
    // The control word is sent only when the speaker was off; a speaker that is already sounding
    // just takes the new divisor.
    if ((status & kGateAndSpeaker) == 0) {
        PortWrite(SpeakerPorts::kSpeakerPort, static_cast<std::uint8_t>(status | kGateAndSpeaker));
        PortWrite(SpeakerPorts::kTimerControlPort, kSquareWaveControl);
    }
    PortWrite(SpeakerPorts::kChannel2Port, static_cast<std::uint8_t>(divisor & 0xFF));
    PortWrite(SpeakerPorts::kChannel2Port, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
}

void ControlBeeps::SpeakerOff()
{
    if (!beepsOn_())
        return;
    PortWrite(SpeakerPorts::kSpeakerPort,
              static_cast<std::uint8_t>(PortRead(SpeakerPorts::kSpeakerPort) & 0xFC));
}

void ControlBeeps::PortWrite(std::uint16_t port, std::uint8_t value)
{
    if (beepsOn_())
        ports_.Out(port, value);
}

std::uint8_t ControlBeeps::PortRead(std::uint16_t port)
{
    return beepsOn_() ? ports_.In(port) : 0;
}

void ControlBeeps::Play(std::span<const TuneStep> tune)
{
    for (const TuneStep& step : tune) {
        ControlBeep(step.FrequencyHz, step.DurationMs);
        if (step.PauseMs != 0)
            sleeper_.Sleep(step.PauseMs);
    }
}

} // namespace zentrik::panel
