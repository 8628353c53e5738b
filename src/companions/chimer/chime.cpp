/*
 * Builds the alarm's samples by adding, for each note of the score, three partials that each decay
 * on their own, from the note's start to the buffer's end. It then fades the last stretch to
 * silence and converts the mix to 16-bit. ChimeScore hands out the same table that the synthesis
 * plays.
 */
#include "companions/chimer/chime.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zentrik::companions {
namespace {

constexpr double kG5 = 783.99;
constexpr double kC6 = 1046.50;
constexpr double kE6 = 1318.51;

constexpr std::array<ChimeNote, 6> kScore{{
    {kG5, 0.00},
    {kC6, 0.25},
    {kE6, 0.50},
    {kG5, 1.10},
    {kC6, 1.35},
    {kE6, 1.60},
}};

// A note: the fundamental and two harmonics that die away faster, as a struck bar sounds.
struct Partial {
    double multiple;
    double level;
    double decaySeconds;
};
constexpr std::array<Partial, 3> kPartials{{
    {1.0, 1.00, 0.55},
    {2.0, 0.28, 0.22},
    {3.0, 0.08, 0.12},
}};

constexpr double kNoteLevel = 0.26;      // of full scale, per note
constexpr double kAttackSeconds = 0.006; // soft enough not to click
constexpr double kFadeSeconds = 0.35;    // the whole chime fades to silence at its end

} // namespace

std::span<const ChimeNote> ChimeScore()
{
    return kScore;
}

std::vector<std::int16_t> SynthesizeChime()
{
    // 48000 * 3000 / 1000 = 144000 samples; multiplying before dividing keeps the count exact.
    const std::size_t total =
        static_cast<std::size_t>(kChimeSampleRate) * kChimeMilliseconds / 1000;
    std::vector<double> mix(total, 0.0);
    for (const ChimeNote& note : kScore) {
        // A note never stops early: it rings to the buffer's end and its decay silences it. The
        // note at 1.10 s, for example, begins at sample 52800.
        const auto first = static_cast<std::size_t>(note.StartSeconds * kChimeSampleRate);
        for (std::size_t i = first; i < total; ++i) {
            const double t = static_cast<double>(i - first) / kChimeSampleRate;
            // A raised cosine from 0 to 1 over the first 6 ms (288 samples).
            const double attack =
                t < kAttackSeconds ? 0.5 - 0.5 * std::cos(M_PI * t / kAttackSeconds) : 1.0;
            double value = 0.0;
            for (const Partial& p : kPartials)
                value += p.level * std::exp(-t / p.decaySeconds)
                         * std::sin(2.0 * M_PI * note.FrequencyHz * p.multiple * t);
            // Overlapping notes simply add together.
            mix[i] += kNoteLevel * attack * value;
        }
    }
    const auto fade = static_cast<std::size_t>(kFadeSeconds * kChimeSampleRate);
    std::vector<std::int16_t> out(total);
    for (std::size_t i = 0; i < total; ++i) {
        double v = mix[i];
        // left is 0 at the last sample, so the fade's gain reaches exactly 0 there; the fade spans
        // 16800 samples.
        if (const std::size_t left = total - 1 - i; left < fade)
            v *= 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(left) / fade);
        // Clamping before scaling keeps the int16 conversion inside its range.
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    }
    return out;
}

} // namespace zentrik::companions
