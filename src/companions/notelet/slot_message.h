// What Notelet shows: the alarm slot its switch names ("-a" .. "-d", as the clock passes them)
// and that slot's message and beep flag, read from the settings file exactly as the clock reads
// them, so the note says what the clock fired for.
#pragma once

#include "platform/profile/profile.h"
#include "settings/settings.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zentrik::companions {

struct SlotMessage {
    std::string_view SlotName; // "Vddd" .. "Vaaa"
    std::string Message;       // trimmed as the clock trims it; empty = nothing to show
    bool Beep = true;          // the slot's beep key: Chimer sounds when a snoozed note returns
    std::string Command;       // the slot's program or document, trimmed
};

// The slot of a switch; nothing for anything but exactly one of "-a", "-b", "-c", "-d".
const settings::AlarmSlotKeys* SlotOfSwitch(std::string_view noteletSwitch);

// What the clock asks for: one known switch, optionally followed by either
// settings::kNoteletNotStartedSwitch or settings::kNoteletMissedSwitch and the slot's time.
struct NoteRequest {
    const settings::AlarmSlotKeys* Slot = nullptr; // nothing for any other arguments
    bool CommandNotStarted = false;
    std::string MissedAt; // the stored time of an alarm that passed unseen; empty otherwise
};
NoteRequest RequestOfArguments(std::span<const std::string> arguments);

// A time of the stored alarm shape: two-digit hour 00..23, the locale's separator (not always
// ":"; a few printable characters, no digits), two-digit minute 00..59. UTF-8.
bool IsStoredTimeShape(std::string_view text);

// Takes the program's arguments (without the program name); nothing when they are not what
// RequestOfArguments accepts.
const settings::AlarmSlotKeys* SlotOfArguments(std::span<const std::string> arguments);

// Reads the slot's message and beep flag with the clock's defaults. A missing or unreadable
// file reads as no message.
SlotMessage ReadSlotMessage(const settings::AlarmSlotKeys& slot, const platform::IniFile& file,
                            const settings::Environment& env);

} // namespace zentrik::companions
