#include "platform/sound/tone.h"
#include "platform_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zentrik::platform {
namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(unsigned frequency, unsigned duration)
{
    auto start = Clock::now();
    Beep(frequency, duration);
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A tone takes its duration whether a device plays it ("null" is a real ALSA device that keeps
// no time of its own), no device can be opened, or the frequency is outside 37..32767 Hz.
// The upper bound is generous: the machine is shared, and only a tone that hangs must fail.
TEST(BeepTest, TakesItsDurationWithAndWithoutADevice)
{
    struct Case {
        const char* device;
        unsigned frequency;
        unsigned duration;
    };
    const std::vector<Case> cases = {
        {"null", 2100, 50},        {"null", 3000, 300},        {"null", 440, 0},
        {"nonexistent", 2100, 57}, {"nonexistent", 3000, 300}, {"null", 36, 120},
        {"null", 32768, 120},      {"null", 37, 80},           {"null", 32767, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.device << " " << c.frequency << " Hz " << c.duration << " ms");
        testing::ScopedEnv device("ZENTRIK_ALSA_DEVICE", std::string(c.device));
        long elapsed = ElapsedMs(c.frequency, c.duration);
        EXPECT_GE(elapsed, static_cast<long>(c.duration));
        EXPECT_LT(elapsed, static_cast<long>(c.duration) + 2000);
    }
}

std::vector<std::int16_t> RecordTone(const testing::TempFolder& temp, unsigned frequency,
                                     unsigned duration)
{
    std::filesystem::path file = temp / "tone.raw";
    std::filesystem::remove(file);
    testing::ScopedEnv device("ZENTRIK_ALSA_DEVICE", "file:'" + file.string() + "',raw");
    Beep(frequency, duration);
    std::string bytes = testing::ReadText(file);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// ALSA's file device records what was played: 48 kHz mono, the tone's length, its pitch.
TEST(BeepTest, PlaysASquareWaveOfTheFrequencyAndLength)
{
    testing::TempFolder temp;
    struct Case {
        unsigned frequency;
        unsigned duration;
    };
    for (const Case c : {Case{2100, 50}, Case{440, 200}, Case{3000, 70}, Case{100, 300}}) {
        SCOPED_TRACE(::testing::Message() << c.frequency << " Hz " << c.duration << " ms");
        std::vector<std::int16_t> s = RecordTone(temp, c.frequency, c.duration);
        ASSERT_EQ(s.size(), static_cast<std::size_t>(48 * c.duration));

        int crossings = 0;
        int peak = 0;
        int high = 0;
        for (std::size_t i = 1; i < s.size(); ++i) {
            crossings += (s[i - 1] < 0) != (s[i] < 0);
            peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        }
        for (std::int16_t v : s)
            high += std::abs(static_cast<int>(v)) > peak * 9 / 10;
        const int expected = static_cast<int>(2 * c.frequency * c.duration / 1000);
        EXPECT_NEAR(crossings, expected, 3);
        EXPECT_GT(peak, 8000) << "audible";
        EXPECT_LT(peak, 32767) << "not clipped";
        EXPECT_GT(high, static_cast<int>(s.size()) * 6 / 10)
            << "a square wave sits at its peaks (a sine would not)";
        // Soft start and end: no click.
        EXPECT_LT(std::abs(static_cast<int>(s.front())), 500);
        EXPECT_LT(std::abs(static_cast<int>(s.back())), 500);
    }
}

TEST(BeepTest, OutOfRangeFrequencyPlaysNothing)
{
    testing::TempFolder temp;
    EXPECT_TRUE(RecordTone(temp, 18, 60).empty());
    EXPECT_TRUE(RecordTone(temp, 40000, 60).empty());
}

} // namespace
} // namespace zentrik::platform
