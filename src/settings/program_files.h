// The names of the program folder's files, as every program that starts, finds or removes one
// spells them, and the settings file's name in the settings folder.
#pragma once

#include "platform/paths.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zentrik::settings::program_files {

// The programs, relative to the program folder.
inline constexpr std::string_view kClock = "Vantor";
inline constexpr std::string_view kPanel = "Dialdeck";
inline constexpr std::string_view kNotelet = "Notelet";
inline constexpr std::string_view kChimer = "Chimer";
inline constexpr std::string_view kPauser = "Pauser";
inline constexpr std::string_view kUninstallFolder = "Uninstall";
inline constexpr std::string_view kUninstaller = "Uninstall/unins000";
// The same program as the uninstaller, started when the uninstaller is missing.
inline constexpr std::string_view kUninstallerTwin = "Uninstall/unins001";

// The settings file in the settings folder.
inline constexpr std::string_view kSettingsFileName = "Vantor.ini";
inline std::filesystem::path SettingsFile()
{
    return platform::SettingsFolder() / kSettingsFileName;
}

// The name the programs pass when they start another one by its Windows name ("Chimer.exe"); the
// launcher finds the program under the name without ".exe".
inline std::string WindowsName(std::string_view program)
{
    return std::string(program) + ".exe";
}

// The help document, and the twin made from it when the program folder is staged: desktop
// browsers do not take an .hta document by that name, its twin .html they open.
inline constexpr std::string_view kHelpDocument = "Clk/Help.hta";
inline constexpr std::string_view kHelpTwinDocument = "Clk/Help.html";

// The twin of an .hta document (the same path ending in ".html"); nothing for any other file.
inline std::optional<std::filesystem::path> HelpTwin(const std::filesystem::path& document)
{
    if (document.extension() != ".hta")
        return std::nullopt;
    std::filesystem::path twin = document;
    twin.replace_extension(".html");
    return twin;
}

} // namespace zentrik::settings::program_files
