#include "platform/sound/tone.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace zentrik::platform {
namespace {

constexpr unsigned SampleRate = 48000;
constexpr unsigned LowestFrequency = 37;
constexpr unsigned HighestFrequency = 32767;
constexpr double Amplitude = 0.35 * 32767.0;
// Each edge of the square wave and the start and end of the tone are ramped over a few samples
// so that the tone does not click.
constexpr double EdgeSeconds = 0.00006;
constexpr double FadeSeconds = 0.003;

// The device: ALSA's "default" unless ZENTRIK_ALSA_DEVICE names another PCM (tests use "null",
// a file PCM, or a name that does not exist).
const char* DeviceName()
{
    const char* name = std::getenv("ZENTRIK_ALSA_DEVICE");
    return (name != nullptr && name[0] != '\0') ? name : "default";
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa()
{
    // A machine without sound makes every open print to stderr; the fallback is silent.
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

// One period of a square wave whose edges are raised-cosine ramps.
double Square(double phase, double edge)
{
    // phase in [0, 1); edge is the ramp length as a fraction of the period (< 0.25).
    auto ramp = [&](double x) { return -std::cos(M_PI * x / edge); }; // -1 -> +1 over [0, edge]
    if (phase < edge)
        return ramp(phase);
    if (phase < 0.5)
        return 1.0;
    if (phase < 0.5 + edge)
        return -ramp(phase - 0.5);
    return -1.0;
}

std::vector<std::int16_t> Samples(unsigned frequencyHz, std::size_t count)
{
    std::vector<std::int16_t> out(count);
    const double periodSeconds = 1.0 / frequencyHz;
    const double edge = std::min(EdgeSeconds / periodSeconds, 0.2);
    const std::size_t fade =
        std::min<std::size_t>(static_cast<std::size_t>(FadeSeconds * SampleRate), count / 2);
    for (std::size_t i = 0; i < count; ++i) {
        double phase = std::fmod(static_cast<double>(i) * frequencyHz / SampleRate, 1.0);
        double envelope = 1.0;
        if (fade > 0 && i < fade)
            envelope = static_cast<double>(i) / fade;
        else if (fade > 0 && count - 1 - i < fade)
            envelope = static_cast<double>(count - 1 - i) / fade;
        out[i] = static_cast<std::int16_t>(std::lround(Amplitude * envelope * Square(phase, edge)));
    }
    return out;
}

// Plays the tone; gives up at `deadline` so that a stalled device can never hold the caller
// longer than the tone plus a moment.
void Play(unsigned frequencyHz, unsigned durationMs, std::chrono::steady_clock::time_point deadline)
{
    QuietAlsa();
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking: a busy device must not keep us waiting for it to be free.
    if (snd_pcm_open(&pcm, DeviceName(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return;
    // 50 ms of buffer keeps the tone's start close to the call without underruns.
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, SampleRate,
                           1, 50000)
        < 0) {
        snd_pcm_close(pcm);
        return;
    }
    const std::size_t total = static_cast<std::size_t>(durationMs) * SampleRate / 1000;
    std::vector<std::int16_t> samples = Samples(frequencyHz, total);
    std::size_t done = 0;
    while (done < total && std::chrono::steady_clock::now() < deadline) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, total - done);
        if (n == -EAGAIN) {
            snd_pcm_wait(pcm, 20);
            continue;
        }
        if (n < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0)
                break;
            continue;
        }
        done += static_cast<std::size_t>(n);
    }
    // Let what was written play out, then stop.
    if (snd_pcm_drain(pcm) == -EAGAIN) {
        while (snd_pcm_state(pcm) == SND_PCM_STATE_DRAINING
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
}

} // namespace

void Beep(unsigned frequencyHz, unsigned durationMs)
{
    const auto start = std::chrono::steady_clock::now();
    // Outside the audible range Windows makes no sound but still takes the time.
    if (frequencyHz >= LowestFrequency && frequencyHz <= HighestFrequency && durationMs > 0)
        Play(frequencyHz, durationMs, start + std::chrono::milliseconds(durationMs + 500));
    // A device that does not keep time (a null sink, a file) or none at all: the tone still
    // lasts as long as asked, because tunes are paced by their tones.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(durationMs));
}

} // namespace zentrik::platform
