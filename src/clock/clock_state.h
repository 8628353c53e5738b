// The clock's process-wide state: the flags shared by the GUI thread and the two workers, the
// settings record (replaced as a whole under one lock, read as snapshots), the pending command
// and the mirrored check states of the command form.
#pragma once

#include "settings/clock_settings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zentrik::clock {

// The slots in the record's order, which is the order the scheduler checks them.
enum class SlotId : int { Vddd = 0, Vccc = 1, Vbbb = 2, Vaaa = 3 };

inline settings::AlarmSlot& SlotOf(settings::ClockSettings& s, SlotId id)
{
    return s.Slots[static_cast<int>(id)];
}
inline const settings::AlarmSlot& SlotOf(const settings::ClockSettings& s, SlotId id)
{
    return s.Slots[static_cast<int>(id)];
}

class ClockState {
public:
    // One writer each; every test reads the current value.
    std::atomic<bool> StopFlag{false};
    std::atomic<bool> FaceThreadStopped{false};
    std::atomic<bool> AlarmThreadStopped{false};
    std::atomic<bool> ThreadsStarted{false};
    std::atomic<bool> TopScreenMode{true};

    // The check marks of "ShowTheSeconds/ LongTimeFormat" and "Date", mirrored from the GUI
    // thread so the face driver can read them without touching a widget.
    std::atomic<bool> ShowSeconds{true};
    std::atomic<bool> ShowDate{false};

    // The loaded movie is driven as a skin; written on the GUI thread at every (re)load.
    std::atomic<bool> IsSkin{false};

    // Which shape the movie asked for ("O" / "Q"); GUI thread only, kept across reloads.
    bool EllipseRegion = false;
    bool StripRegion = false;

    settings::ClockSettings Snapshot() const;
    // Replaces the record, arms the slots anew and wakes the workers, so a slot re-armed within
    // its minute is looked at now rather than at the next minute.
    void Replace(settings::ClockSettings settings);

    // Raises StopFlag and ends the workers' waits, so a close does not wait for their next tick.
    void Stop();
    // `wake` ends a worker's wait (from any thread); called after every Replace() and by Stop()
    // until the returned key is given back to RemoveWaker.
    int AddWaker(std::function<void()> wake);
    void RemoveWaker(int key);
    // Ends the workers' waits: they look at the time, the face and the slots now.
    void WakeWorkers();

    // The path as the record holds it (blank when the file's Clk is present but empty).
    std::string SkinPath() const;
    void SetSkinPath(std::string path);
    // The movie the clock shows: the record's path, or the default skin while that is blank.
    // Every user of the path asks this, so a re-read that blanks the path changes nothing.
    std::string SkinInUse() const;
    // IsSkinPath(skinInUse()) without copying the path: the face driver asks every cycle.
    bool SkinInUseIsSkin() const;
    void SetDefaultSkinPath(std::string path);
    // The record takes the movie in use as its path (the default skin for a blank one) and it
    // is returned: what the first activation loads.
    std::string AdoptSkinInUse();

    // A slot and the arming it belongs to: every Replace() arms the slots anew.
    struct Arming {
        settings::AlarmSlot Slot;
        std::uint64_t Generation = 0;
    };
    settings::AlarmSlot Slot(SlotId id) const;
    Arming ArmingOf(SlotId id) const;
    // The arming of a slot that is armed; nothing (and nothing copied) for one that is not.
    std::optional<Arming> ArmedSlot(SlotId id) const;
    // Clears `Armed` on the current record, so a fired slot waits for the next LoadSettings;
    // but only while the slot still has the arming that fired: a re-arm that came meanwhile
    // (Apply, "ld12258") stays.
    void Disarm(SlotId id, std::uint64_t generation);

    // Stores the command "Temp34" runs; its ticket is how the one who stored it learns whether
    // it started (commandStarted).
    std::uint64_t SetPendingCommand(std::string command);
    std::string PendingCommandText() const;
    struct PendingCommand {
        std::string Command;
        std::uint64_t Ticket = 0;
    };
    // Hands out the command and leaves nothing pending, in one step, so a command stored by the
    // scheduler while an earlier one runs is never cleared unseen. A command that is blank after
    // trimming stays where it is and an empty text comes back.
    PendingCommand TakePendingCommand();
    // Whether the command handed out with `ticket` could be started, as its runner reports it;
    // nothing until then. Only the latest report is kept.
    void SetCommandStarted(std::uint64_t ticket, bool started);
    std::optional<bool> CommandStarted(std::uint64_t ticket) const;

private:
    std::mutex wakersLock_; // guards the two below
    std::map<int, std::function<void()>> wakers_;
    int nextWaker_ = 0;
    mutable std::mutex settingsLock_;
    settings::ClockSettings settings_;
    std::string defaultSkinPath_;
    std::array<std::uint64_t, 4> armings_{}; // per slot, counts the Replace() calls
    mutable std::mutex pendingLock_;         // guards the four below
    std::string pending_;
    std::uint64_t pendingTicket_ = 0;
    std::uint64_t reportedTicket_ = 0;
    bool reportedStarted_ = false;
};

} // namespace zentrik::clock
