// The header movie's commands (SFlash1's FSCommand): scale mode, restart, apply, skin
// selection, Flvrs files, opening documents, focus. Words match whole and with regard to case;
// any other word is ignored. Arguments come from a movie, which is outside input: a number
// stays a number and a path stays inside the program folder.
#pragma once

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class QString;

namespace zentrik::panel {

class TWinT1;

// The "Flvrs" argument taken apart: the first two characters give the number (0 when they are
// not a decimal integer), the rest the text with carriage returns removed, runs of blanks made
// one and blanks and control characters trimmed from both ends.
struct FlvrsNote {
    int number = 0;
    std::string text;
};
FlvrsNote ParseFlvrs(const QString& argument);

// A decimal integer, optionally signed, with nothing else around it; nothing otherwise.
std::optional<int> DecimalInteger(std::string_view text);

// The program folder's file that "Urlr" names, or nothing when the argument is absolute or
// climbs out of the folder with "..". "\" and "/" both separate.
std::optional<std::filesystem::path> InsideProgramFolder(const std::filesystem::path& folder,
                                                         std::string_view argument);

class HeaderCommands final : public QObject {
public:
    // Connects SFlash1's commands to SFlash1FSCommand.
    explicit HeaderCommands(TWinT1& form);

    void SFlash1FSCommand(const QString& command, const QString& args);

private:
    void Fscmod(const std::string& argument);
    void FldirT(const std::string& argument);
    void Flvrs(const QString& argument);
    void Urlr(const std::string& argument);
    void Setfoc();
    void ReportError(const std::string& text);

    TWinT1& form_;
};

} // namespace zentrik::panel
