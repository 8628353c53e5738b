#include "clock/clock_state.h"

#include <utility>

namespace zentrik::clock {

settings::ClockSettings ClockState::snapshot() const
{
    std::lock_guard lock(settingsLock_);
    return settings_;
}

void ClockState::replace(settings::ClockSettings settings)
{
    std::lock_guard lock(settingsLock_);
    settings_ = std::move(settings);
}

std::string ClockState::skinPath() const
{
    std::lock_guard lock(settingsLock_);
    return settings_.SkinPath;
}

void ClockState::setSkinPath(std::string path)
{
    std::lock_guard lock(settingsLock_);
    settings_.SkinPath = std::move(path);
}

settings::AlarmSlot ClockState::slot(SlotId id) const
{
    std::lock_guard lock(settingsLock_);
    return SlotOf(settings_, id);
}

void ClockState::disarm(SlotId id)
{
    std::lock_guard lock(settingsLock_);
    SlotOf(settings_, id).Armed = false;
}

void ClockState::setPendingCommand(std::string command)
{
    std::lock_guard lock(pendingLock_);
    pending_ = std::move(command);
}

std::string ClockState::pendingCommand() const
{
    std::lock_guard lock(pendingLock_);
    return pending_;
}

std::string ClockState::takePendingCommand()
{
    std::lock_guard lock(pendingLock_);
    if (settings::TrimMessage(pending_).empty())
        return {};
    return std::exchange(pending_, std::string());
}

} // namespace zentrik::clock
