/*
 * Models the PC speaker's I/O ports. Out logs every write and updates the speaker byte, channel
 * 2's mode and its divisor; In reads back port 0x61; SoundingHz derives a frequency from that
 * state. A divisor is loaded by a channel-2 control word followed by the low byte and then the
 * high byte on port 0x42.
 */
#include "platform/sound/speaker_ports.h"

namespace zentrik::platform {

namespace {
constexpr std::size_t kWriteLogLength = 1024;
} // namespace

void SpeakerPorts::Out(std::uint16_t port, std::uint8_t value)
{
    // At 1024 entries the oldest 512 are dropped at once, so the log is not shifted on every
    // write.
    if (writes_.size() >= kWriteLogLength)
        writes_.erase(writes_.begin(), writes_.begin() + kWriteLogLength / 2);
    writes_.push_back({port, value});
    switch (port) {
    case kSpeakerPort: speaker_ = value; break;
    case kTimerControlPort:
        // Only channel 2 (bits 7-6 = 10) reaches the speaker; a control word resets its
        // low/high flip-flop.
        if ((value & 0xC0) == 0x80) {
            mode_ = static_cast<std::uint8_t>((value >> 1) & 0x07);
            lowByteNext_ = true;
        }
        break;
    case kChannel2Port:
        if (lowByteNext_) {
            lowByte_ = value;
        } else {
            // E.g. low 0xA9 then high 0x04 gives 0x04A9 = 1193, which SoundingHz turns into
            // 1193181 / 1193 = 1000 Hz.
            const unsigned count = lowByte_ | (static_cast<unsigned>(value) << 8);
            divisor_ = count == 0 ? 65536 : count;
        }
        lowByteNext_ = !lowByteNext_;
        break;
    default: break;
    }
}

std::uint8_t SpeakerPorts::In(std::uint16_t port) const
{
    return port == kSpeakerPort ? speaker_ : 0;
}

unsigned SpeakerPorts::SoundingHz() const
{
    // Modes 3 and 7 are the square wave.
    const bool squareWave = mode_ == 3 || mode_ == 7;
    if ((speaker_ & kGateAndSpeaker) != kGateAndSpeaker || !squareWave || divisor_ == 0)
        return 0;
    return kTimerClockHz / divisor_;
}

} // namespace zentrik::platform
