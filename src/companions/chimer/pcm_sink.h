// Plays a buffer of samples on ALSA's default device, which a desktop routes to PipeWire or
// PulseAudio. The tone generator of the platform plays single square-wave tones; a chime needs
// arbitrary samples, so this is its own small player.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace zentrik::companions {

struct PlayResult {
    bool played = false;
    std::string error; // why nothing (or not everything) was played
};

// Mono 16-bit samples at `sampleRate`; returns when they have been played, or at the latest
// half a second after their length, so a stalled device cannot hold the caller. The device is
// "default" unless ZENTRIK_ALSA_DEVICE names another PCM, as for the tones.
PlayResult PlaySamples(std::span<const std::int16_t> samples, unsigned sampleRate);

} // namespace zentrik::companions
