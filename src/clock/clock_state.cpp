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
    for (std::uint64_t& generation : armings_)
        ++generation;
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

std::string ClockState::skinInUse() const
{
    std::lock_guard lock(settingsLock_);
    if (settings::TrimMessage(settings_.SkinPath).empty())
        return defaultSkinPath_;
    return settings_.SkinPath;
}

void ClockState::setDefaultSkinPath(std::string path)
{
    std::lock_guard lock(settingsLock_);
    defaultSkinPath_ = std::move(path);
}

settings::AlarmSlot ClockState::slot(SlotId id) const
{
    std::lock_guard lock(settingsLock_);
    return SlotOf(settings_, id);
}

ClockState::Arming ClockState::arming(SlotId id) const
{
    std::lock_guard lock(settingsLock_);
    return {SlotOf(settings_, id), armings_[static_cast<int>(id)]};
}

void ClockState::disarm(SlotId id, std::uint64_t generation)
{
    std::lock_guard lock(settingsLock_);
    if (armings_[static_cast<int>(id)] == generation)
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
