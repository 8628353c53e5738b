// The autorun entry that starts the clock at login: an XDG autostart entry "Zentrik.desktop" in
// the user's autostart folder whose Exec line starts Vantor from the program folder. The panel's
// OK and Apply create or remove it on every command; the uninstaller removes it when it starts
// this installation's clock, or a clock that no longer exists, and leaves an entry that starts
// another installation's clock to that installation. The entry is replaced as a whole (a temporary file
// renamed over it), so a session that starts while it is written sees the old entry or the new
// one; the program's path is quoted so that any folder name (blanks, quotes, "$", "%") reaches
// the session's launcher unchanged.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zentrik::settings {

inline constexpr const char* kAutorunEntryName = "Zentrik.desktop";

// $XDG_CONFIG_HOME/autostart/Zentrik.desktop, read afresh at every call; nothing when the user's
// configuration folder cannot be determined (no XDG_CONFIG_HOME and no home folder).
std::optional<std::filesystem::path> AutorunEntryPath();

// One argument of an Exec line: in double quotes with `"`, "`", "$" and "\" escaped, "%" doubled,
// and then the string escapes of the entry file applied ("\\", "\n", "\t", "\r"). Nothing when
// the text cannot be carried by an entry file (not UTF-8, or control characters other than
// line breaks and tabs).
std::optional<std::string> QuoteExecArgument(std::string_view argument);

// The whole entry for the clock program `clock`; nothing when its path cannot be written in an
// entry (see QuoteExecArgument).
std::optional<std::string> AutorunEntryText(const std::filesystem::path& clock);

// Writes the entry `entry` for `clock`, making the folder when it is missing. False (said on the
// log) when it could not be written; an entry that was there stays as it was then. A link, FIFO
// or device in the entry's place is replaced by the entry, never written through; links in the
// folders above it are followed.
bool WriteAutorunEntry(const std::filesystem::path& entry, const std::filesystem::path& clock);

// Removes the entry; a missing entry is no error. False (said on the log) when something that is
// there could not be removed. A folder by that name is left alone; a link is removed itself,
// never what it leads to.
bool RemoveAutorunEntry(const std::filesystem::path& entry);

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

} // namespace zentrik::settings
