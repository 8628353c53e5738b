// Where things are: the program folder, the shell folders, the settings folder and file, the
// user's data folder, and the per-user runtime folder in which atoms and the window directory
// live.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zentrik::platform {

// Folder of the running executable, without a trailing separator.
std::filesystem::path ProgramFolder();

// "Dialdeck.exe" -> <program folder>/Dialdeck; a name without ".exe" is taken as it is.
// Backslashes in `name` ("\Uninstall\unins000.exe") become the native separator.
std::filesystem::path ProgramFile(std::string_view name);

// True for "X.exe" in any case (not for ".exe" alone): the Windows form of a program's name,
// which stands for "X" here.
bool HasExeSuffix(std::string_view name);

// Turns a path written with "\" into one with the native separator, relative to `base`
// when it starts with a separator ("\Clk\Clock1.ksn").
std::filesystem::path FromWindowsPath(std::string_view windowsPath,
                                      const std::filesystem::path& base);

enum class ShellFolder { AppData, Startup };

// The shell folder's text; empty when it cannot be determined (no XDG value and no home).
std::string ShellFolderPath(ShellFolder folder);

// AppData + "/Zentrik" (the settings file in it is settings::program_files::SettingsFile()).
std::filesystem::path SettingsFolder();

// Creates `folder` with all missing parents; false when it cannot (never throws).
bool ForceDirectories(const std::filesystem::path& folder);

// $XDG_DATA_HOME, else ~/.local/share; empty when neither can be determined.
std::string DataHome();

// <data home>/Zentrik: the user's own store for what the programs keep for this user and cannot
// keep in the program folder (a system installation's folder belongs to root).
std::filesystem::path UserDataFolder();

enum class FolderUse { Create, Existing };

// <user data folder>/<name>, ready for use: the data home a folder of this user's (it may be
// reached through a link), and "Zentrik" and `name` real folders (not links) of this user's,
// closed to others (closed if they were open). With FolderUse::Create the missing ones are made
// (mode 0700); with FolderUse::Existing nothing is made and a missing folder gives nothing
// without a word. Nothing when it cannot be used; the log says which folder and why. Another
// user's folder, or a link, in its place is refused, never taken over: its files would not be
// this user's own.
std::optional<std::filesystem::path> UserDataSubfolder(std::string_view name, FolderUse use);

// $XDG_RUNTIME_DIR/zentrik (when that folder exists and is this user's), else
// <cache home>/zentrik/runtime-<host> ($XDG_CACHE_HOME or ~/.cache: a place no other user can take
// first); created with mode 0700, checked to be a real folder (not a link) owned by this user,
// and closed to others if it was open. Nothing when it cannot be used; the log says which folder
// and why.
std::optional<std::filesystem::path> RuntimeFolder();

// <runtime folder>/<name>, held to the same rules. Whatever else stands in its place (left by
// another user while the runtime folder was open to others) is set aside for a folder of our own.
std::optional<std::filesystem::path> RuntimeSubfolder(std::string_view name);

} // namespace zentrik::platform
