// Tones: Beep(frequency, duration) on ALSA's default device.
#pragma once

namespace zentrik::platform {

// Plays a square wave (soft edges, 48 kHz mono) and returns when it has ended. Frequencies
// outside 37..32767 Hz make no sound, as with the Windows function. With no sound device it
// still takes the tone's duration, so callers that pace tunes by their tones keep their timing;
// a device that stalls holds the call at most half a second longer than the tone.
//
// The device is ALSA's "default"; the environment variable ZENTRIK_ALSA_DEVICE names another
// PCM (tests use "null", "file:'<path>',raw" to record the tone, or a name that does not exist).
void Beep(unsigned frequencyHz, unsigned durationMs);

} // namespace zentrik::platform
