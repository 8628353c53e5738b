// Records the tones and pauses of the panel's chimes in the order they happen, as one sink for
// both, and optionally as lines of a shared journal ("beep <hz> <ms>", "sleep <ms>") so a test
// sees them in their place among everything else the code under test did.
#pragma once

#include "panel/core/beeps.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace zentrik::panel::testing {

// What the recording stand-ins did, in order, one line each.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // The lines that start with `prefix`, in order.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }
    bool Has(const std::string& line) const
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

class Timeline final : public ToneSink, public platform::Sleeper {
public:
    struct Event {
        enum Kind { Tone, Pause } kind;
        unsigned a; // frequency, or the pause
        unsigned b; // duration of a tone
        friend bool operator==(const Event&, const Event&) = default;
    };
    explicit Timeline(Journal* journal = nullptr) : journal_(journal) {}

    void Beep(unsigned frequencyHz, unsigned durationMs) override
    {
        events.push_back({Event::Tone, frequencyHz, durationMs});
        elapsedMs += durationMs;
        if (journal_)
            journal_->Add("beep " + std::to_string(frequencyHz) + " " + std::to_string(durationMs));
    }
    void Sleep(unsigned milliseconds) override
    {
        events.push_back({Event::Pause, milliseconds, 0});
        elapsedMs += milliseconds;
        if (journal_)
            journal_->Add("sleep " + std::to_string(milliseconds));
    }
    std::vector<std::pair<unsigned, unsigned>> Tones() const
    {
        std::vector<std::pair<unsigned, unsigned>> out;
        for (const Event& e : events)
            if (e.kind == Event::Tone)
                out.emplace_back(e.a, e.b);
        return out;
    }
    std::vector<unsigned> Pauses() const
    {
        std::vector<unsigned> out;
        for (const Event& e : events)
            if (e.kind == Event::Pause)
                out.push_back(e.a);
        return out;
    }
    // Forgets what happened; the journal keeps its lines.
    void Clear()
    {
        events.clear();
        elapsedMs = 0;
    }

    std::vector<Event> events;
    unsigned elapsedMs = 0;

private:
    Journal* journal_;
};

// A tune as the journal shows it: each tone, then its pause when it has one.
inline std::vector<std::string> TuneLines(std::span<const TuneStep> steps)
{
    std::vector<std::string> lines;
    for (const TuneStep& s : steps) {
        lines.push_back("beep " + std::to_string(s.FrequencyHz) + " "
                        + std::to_string(s.DurationMs));
        if (s.PauseMs != 0)
            lines.push_back("sleep " + std::to_string(s.PauseMs));
    }
    return lines;
}

} // namespace zentrik::panel::testing
