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
    bool Played = false;
    std::string Error; // why nothing (or not everything) was played
};

// Mono 16-bit samples at `sampleRate`; returns when they have been played, or, once writing
// has begun, at the latest half a second after their length. Opening and setting up the device
// can wait inside the sound library for as long as the device wants (a plugin's open() of a
// FIFO, a sound server that does not answer): the caller bounds the whole with a deadline of its
// own. The device is "default" unless ZENTRIK_ALSA_DEVICE names another PCM, as for the tones.
PlayResult PlaySamples(std::span<const std::int16_t> samples, unsigned sampleRate);

} // namespace zentrik::companions
