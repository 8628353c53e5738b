/*
 * Implements ClockState's locked parts: the settings record behind one mutex, handed out as
 * copies, and per-slot arming generations that each Replace bumps, so a Disarm from an older
 * firing cannot undo a newer arming. It also keeps a registry of wake callbacks and a
 * pending-command handoff in which a ticket pairs each stored command with the report of whether
 * it started. Each of the three mutexes guards its own data.
 */
#include "clock/clock_state.h"

#include "clock/skin_path.h"

#include <utility>

namespace zentrik::clock {

settings::ClockSettings ClockState::Snapshot() const
{
    std::lock_guard lock(settingsLock_);
    return settings_;
}

void ClockState::Replace(settings::ClockSettings settings)
{
    {
        std::lock_guard lock(settingsLock_);
        settings_ = std::move(settings);
        // If the scheduler fired under generation 3 and Apply replaces the record, the slot is now
        // at 4, and Disarm(id, 3) leaves it armed.
        for (std::uint64_t& generation : armings_)
            ++generation;
    }
    // Waking happens after the settings lock is released, so no wake callback ever runs while that
    // lock is held.
    WakeWorkers();
}

void ClockState::Stop()
{
    StopFlag.store(true);
    WakeWorkers();
}

int ClockState::AddWaker(std::function<void()> wake)
{
    std::lock_guard lock(wakersLock_);
    wakers_.emplace(nextWaker_, std::move(wake));
    // Keys count up from 0 and are not reused, so removing one key never drops another worker's
    // callback.
    return nextWaker_++;
}

void ClockState::RemoveWaker(int key)
{
    std::lock_guard lock(wakersLock_);
    wakers_.erase(key);
}

void ClockState::WakeWorkers()
{
    // A wake only counts up a counter or posts an event: it never blocks, so the lock is held
    // across it and a worker that goes away meanwhile is never called.
    std::lock_guard lock(wakersLock_);
    for (const auto& [key, wake] : wakers_)
        wake();
}

std::string ClockState::SkinPath() const
{
    std::lock_guard lock(settingsLock_);
    return settings_.SkinPath;
}

void ClockState::SetSkinPath(std::string path)
{
    std::lock_guard lock(settingsLock_);
    settings_.SkinPath = std::move(path);
}

namespace {

// Empty text is blank, as is text made only of bytes up to the space and 0x7F; bytes above 0x7F
// count as content, so " \t" is blank but "é" is not.
bool IsBlank(std::string_view text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u > ' ' && u != 0x7F)
            return false;
    }
    return true;
}

} // namespace

std::string ClockState::SkinInUse() const
{
    std::lock_guard lock(settingsLock_);
    if (IsBlank(settings_.SkinPath))
        return defaultSkinPath_;
    return settings_.SkinPath;
}

bool ClockState::SkinInUseIsSkin() const
{
    std::lock_guard lock(settingsLock_);
    return IsSkinPath(IsBlank(settings_.SkinPath) ? defaultSkinPath_ : settings_.SkinPath);
}

std::string ClockState::AdoptSkinInUse()
{
    std::lock_guard lock(settingsLock_);
    // Unlike SkinInUse, this writes the fallback into the record itself.
    if (IsBlank(settings_.SkinPath))
        settings_.SkinPath = defaultSkinPath_;
    return settings_.SkinPath;
}

void ClockState::SetDefaultSkinPath(std::string path)
{
    std::lock_guard lock(settingsLock_);
    defaultSkinPath_ = std::move(path);
}

settings::AlarmSlot ClockState::Slot(SlotId id) const
{
    std::lock_guard lock(settingsLock_);
    return SlotOf(settings_, id);
}

ClockState::Arming ClockState::ArmingOf(SlotId id) const
{
    std::lock_guard lock(settingsLock_);
    return {SlotOf(settings_, id), armings_[static_cast<int>(id)]};
}

std::optional<ClockState::Arming> ClockState::ArmedSlot(SlotId id) const
{
    std::lock_guard lock(settingsLock_);
    const settings::AlarmSlot& slot = SlotOf(settings_, id);
    if (!slot.Armed)
        return std::nullopt;
    return Arming{slot, armings_[static_cast<int>(id)]};
}

void ClockState::Disarm(SlotId id, std::uint64_t generation)
{
    std::lock_guard lock(settingsLock_);
    if (armings_[static_cast<int>(id)] == generation)
        SlotOf(settings_, id).Armed = false;
}

std::uint64_t ClockState::SetPendingCommand(std::string command)
{
    std::lock_guard lock(pendingLock_);
    pending_ = std::move(command);
    // Tickets start at 1, so 0 never names a stored command.
    return ++pendingTicket_;
}

std::string ClockState::PendingCommandText() const
{
    std::lock_guard lock(pendingLock_);
    return pending_;
}

ClockState::PendingCommand ClockState::TakePendingCommand()
{
    std::lock_guard lock(pendingLock_);
    // A blank command stays pending and an empty command with ticket 0 comes back.
    if (settings::TrimMessage(pending_).empty())
        return {};
    return {std::exchange(pending_, std::string()), pendingTicket_};
}

void ClockState::SetCommandStarted(std::uint64_t ticket, bool started)
{
    std::lock_guard lock(pendingLock_);
    reportedTicket_ = ticket;
    reportedStarted_ = started;
}

std::optional<bool> ClockState::CommandStarted(std::uint64_t ticket) const
{
    std::lock_guard lock(pendingLock_);
    // Ticket 0 or a report for another command gives no answer.
    if (ticket == 0 || ticket != reportedTicket_)
        return std::nullopt;
    return reportedStarted_;
}

} // namespace zentrik::clock
