// The PC speaker as a program on other hardware drives it directly: port 0x61 (bit 0 gates
// channel 2 of the 8254 timer, bit 1 connects that channel to the speaker), the 8254's control
// port 0x43 and channel 2's counter 0x42. Here those ports are a model: the bytes written to them
// are kept, as a logic analyser on the bus would show them, and SoundingHz says what the speaker
// would sound, for a tone generator (see Beep in tone.h) to play.
#pragma once

#include <cstdint>
#include <vector>

namespace zentrik::platform {

class SpeakerPorts {
public:
    static constexpr std::uint16_t kSpeakerPort = 0x61;
    static constexpr std::uint16_t kTimerControlPort = 0x43;
    static constexpr std::uint16_t kChannel2Port = 0x42;
    static constexpr unsigned kTimerClockHz = 1193181;
    // Port 0x61's bits that gate channel 2 and connect it to the speaker.
    static constexpr std::uint8_t kGateAndSpeaker = 0x03;

    void Out(std::uint16_t port, std::uint8_t value);
    std::uint8_t In(std::uint16_t port) const;

    struct Write {
        std::uint16_t Port;
        std::uint8_t Value;
        friend bool operator==(const Write&, const Write&) = default;
    };
    // The bytes written last (up to 1024), in order.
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

} // namespace zentrik::platform
