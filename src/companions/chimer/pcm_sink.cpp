/*
 * Opens the ALSA PCM without blocking and sets it to interleaved 16-bit little-endian mono at the
 * caller's rate. It then writes the samples in a loop bounded by their length plus half a second,
 * and drains. Failures become text naming the device and ALSA's message; on an early return,
 * Played tells whether any sample was written.
 */
#include "companions/chimer/pcm_sink.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>

namespace zentrik::companions {
namespace {

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct PcmClose {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmClose>;

const char* DeviceName()
{
    const char* name = std::getenv("ZENTRIK_ALSA_DEVICE");
    return (name != nullptr && name[0] != '\0') ? name : "default";
}

std::string Describe(const char* what, int error)
{
    return std::string(what) + " \"" + DeviceName() + "\": " + snd_strerror(error);
}

} // namespace

PlayResult PlaySamples(std::span<const std::int16_t> samples, unsigned sampleRate)
{
    using Clock = std::chrono::steady_clock;
    // Without a device ALSA would print its complaint on stderr; the caller logs ours.
    snd_lib_error_set_handler(IgnoreAlsaError);
    // For example, 144000 samples at 48000 Hz give 3000 ms, so writing must end by 3.5 s after
    // this point; the time spent opening counts against it.
    const auto length = std::chrono::milliseconds(samples.size() * 1000 / sampleRate);
    const auto deadline = Clock::now() + length + std::chrono::milliseconds(500);

    snd_pcm_t* raw = nullptr;
    // Opened without blocking: a device held by someone else must not keep the alarm waiting.
    if (int rc = snd_pcm_open(&raw, DeviceName(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        rc < 0)
        return {false, Describe("cannot open sound device", rc)};
    Pcm pcm(raw);
    // The arguments are one channel, ALSA resampling allowed (1), and a requested latency of
    // 100000 µs.
    if (int rc = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                                    1, sampleRate, 1, 100000);
        rc < 0)
        return {false, Describe("sound device refuses 16-bit mono", rc)};

    std::size_t done = 0;
    while (done < samples.size()) {
        if (Clock::now() >= deadline)
            return {done > 0, "sound device stalled"};
        snd_pcm_sframes_t n =
            snd_pcm_writei(pcm.get(), samples.data() + done, samples.size() - done);
        // In non-blocking mode a full buffer returns -EAGAIN; waiting up to 20 ms for room avoids
        // a busy loop.
        if (n == -EAGAIN) {
            snd_pcm_wait(pcm.get(), 20);
            continue;
        }
        if (n < 0) {
            // Recovers from underruns and suspends; the final 1 keeps ALSA from printing about it.
            if (int rc = snd_pcm_recover(pcm.get(), static_cast<int>(n), 1); rc < 0)
                return {done > 0, Describe("sound device failed", rc)};
            continue;
        }
        done += static_cast<std::size_t>(n);
    }
    // A non-blocking drain returns -EAGAIN at once, so the state is polled until draining ends or
    // the deadline passes.
    if (snd_pcm_drain(pcm.get()) == -EAGAIN) {
        while (snd_pcm_state(pcm.get()) == SND_PCM_STATE_DRAINING && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Discards whatever is still queued, such as audio left over when the deadline cut the drain
    // short.
    snd_pcm_drop(pcm.get());
    return {true, {}};
}

} // namespace zentrik::companions
