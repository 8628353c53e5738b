// The alarm's chime: two rising phrases of three bell-like notes (G5, C6, E6), synthesised as
// sines with a soft attack and an exponential decay, and faded to silence at the end. Three
// seconds, 48 kHz mono, 16-bit: long enough to be noticed, short enough not to annoy.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zentrik::companions {

inline constexpr unsigned kChimeSampleRate = 48000;
inline constexpr unsigned kChimeMilliseconds = 3000;

struct ChimeNote {
    double FrequencyHz;
    double StartSeconds;
};

// The notes in the order they sound.
std::span<const ChimeNote> ChimeScore();

// Exactly kChimeMilliseconds of samples at kChimeSampleRate.
std::vector<std::int16_t> SynthesizeChime();

} // namespace zentrik::companions
