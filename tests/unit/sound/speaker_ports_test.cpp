// The modelled 8254 channel 2 and speaker port: what a program's port writes make the speaker
// sound, byte by byte as on the bus.
#include "platform/sound/speaker_ports.h"

#include <gtest/gtest.h>

namespace zentrik::platform {
namespace {

using W = SpeakerPorts::Write;

// Writes a control word, then the divisor low byte first and high byte second, the order the
// channel's byte flip-flop expects; for 568 (0x238) the bytes are 0x38 and 0x02.
void Load(SpeakerPorts& ports, std::uint8_t control, unsigned divisor)
{
    ports.Out(SpeakerPorts::kTimerControlPort, control);
    ports.Out(SpeakerPorts::kChannel2Port, static_cast<std::uint8_t>(divisor & 0xFF));
    ports.Out(SpeakerPorts::kChannel2Port, static_cast<std::uint8_t>(divisor >> 8));
}

// A tone sounds only with both low bits of port 0x61 set, a square-wave mode and a complete
// divisor; its pitch is the timer clock divided by the divisor, with 0 counting as 65536.
TEST(SpeakerPorts, SoundsOnlyWithGateSpeakerSquareWaveAndADivisor)
{
    struct Case {
        const char* what;
        std::uint8_t speaker;
        std::uint8_t control;
        unsigned divisor;
        unsigned hz;
    };
    const Case cases[] = {
        {"mode 3", 0x03, 0xB6, 568, SpeakerPorts::kTimerClockHz / 568},
        {"mode 7 is a square wave too", 0x03, 0xBE, 397, SpeakerPorts::kTimerClockHz / 397},
        {"a divisor of 0 counts 65536", 0x03, 0xB6, 0, SpeakerPorts::kTimerClockHz / 65536},
        {"the other bits of port 0x61 do not matter", 0xFF, 0xB6, 568,
         SpeakerPorts::kTimerClockHz / 568},
        {"gate only", 0x01, 0xB6, 568, 0},
        {"speaker only", 0x02, 0xB6, 568, 0},
        {"mode 2 is no square wave", 0x03, 0xB4, 568, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpeakerPorts ports;
        ports.Out(SpeakerPorts::kSpeakerPort, c.speaker);
        EXPECT_EQ(ports.SoundingHz(), 0u) << "nothing loaded yet";
        Load(ports, c.control, c.divisor);
        EXPECT_EQ(ports.SoundingHz(), c.hz);
        // Port 0x61 reads back the whole byte written, 0xFF included, so the bits that do not gate
        // the tone are kept.
        EXPECT_EQ(ports.In(SpeakerPorts::kSpeakerPort), c.speaker);
    }
}

TEST(SpeakerPorts, TheDivisorTakesLowThenHighAndAControlWordStartsOver)
{
    SpeakerPorts ports;
    ports.Out(SpeakerPorts::kTimerControlPort, 0xB6);
    ports.Out(SpeakerPorts::kChannel2Port, 0x38);
    EXPECT_EQ(ports.Divisor(), 0u) << "half a divisor loads nothing";
    // A control word for channel 2 resets the flip-flop: the next byte is a low byte again.
    ports.Out(SpeakerPorts::kTimerControlPort, 0xB6);
    // After the second control word, 0x8D is taken as a low byte and 0x01 as the high one, giving
    // 0x018D, that is 397.
    ports.Out(SpeakerPorts::kChannel2Port, 0x8D);
    ports.Out(SpeakerPorts::kChannel2Port, 0x01);
    EXPECT_EQ(ports.Divisor(), 0x018Du);
    // A control word for channel 0 leaves channel 2 alone.
    ports.Out(SpeakerPorts::kTimerControlPort, 0x36);
    ports.Out(SpeakerPorts::kChannel2Port, 0x38);
    ports.Out(SpeakerPorts::kChannel2Port, 0x02);
    // The pair 0x38, 0x02 lands in channel 2 as low then high byte, since the earlier full load
    // left its flip-flop on the low byte.
    EXPECT_EQ(ports.Divisor(), 0x0238u);
    EXPECT_EQ(ports.In(SpeakerPorts::kChannel2Port), 0) << "only port 0x61 reads back";
}

// Port 0x80 is no speaker port, yet its writes are logged too; 1500 of them overrun a log kept to
// at most 1024 entries.
TEST(SpeakerPorts, TheWriteLogKeepsTheLatestBytesInOrder)
{
    SpeakerPorts ports;
    for (unsigned i = 0; i < 1500; ++i)
        ports.Out(0x80, static_cast<std::uint8_t>(i));
    const std::vector<W>& writes = ports.Writes();
    ASSERT_LE(writes.size(), 1024u);
    EXPECT_EQ(writes.back(), (W{0x80, static_cast<std::uint8_t>(1499)}));
    // The byte cast wraps 255 plus 1 to 0, so neighbouring logged bytes differ by one even across
    // the wrap, which holds only if the kept entries are an unbroken run, oldest first.
    for (std::size_t i = 1; i < writes.size(); ++i)
        EXPECT_EQ(static_cast<std::uint8_t>(writes[i - 1].Value + 1), writes[i].Value);
}

} // namespace
} // namespace zentrik::platform
