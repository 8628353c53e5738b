// The autorun entry that starts the clock at logon: an XDG autostart desktop entry,
// $XDG_CONFIG_HOME/autostart/Zentrik.desktop, written by the panel. The uninstaller removes it
// when it starts this installation's clock, or a clock that no longer exists; an entry that
// starts another installation's clock is left to that installation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zentrik::companions {

std::filesystem::path AutorunEntryPath();

// The program the entry's Exec key starts: its first word, with the desktop-entry rules for
// escapes and double quotes. Empty when the text has no Exec key in its [Desktop Entry] group.
std::string AutorunProgram(std::string_view entryText);

enum class AutorunVerdict {
    Absent,     // no entry
    Ours,       // starts a program of `programFolder`
    Stale,      // starts a program that does not exist (a removed installation)
    Foreign,    // starts a program elsewhere that exists
    Unreadable, // not a regular file, too large, or without an Exec key: left alone
};

AutorunVerdict JudgeAutorunEntry(const std::filesystem::path& entry,
                                 const std::filesystem::path& programFolder);

} // namespace zentrik::companions
