// Tones: Beep(frequency, duration) on ALSA's default device.
#pragma once

namespace zentrik::platform {

// Plays a square-ish tone and returns when it has ended. With no sound device it still takes
// the tone's duration, so callers that pace tunes by their tones keep their timing.
void Beep(unsigned frequencyHz, unsigned durationMs);

} // namespace zentrik::platform
