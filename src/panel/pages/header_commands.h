// The header movie's commands (SFlash1's FSCommand): scale mode, restart, apply, skin
// selection, Flvrs files, opening documents, focus. Words match whole and with regard to case;
// any other word is ignored. Arguments come from a movie, which is outside input: a number
// stays a number and a path stays inside the program folder, also through links.
//
// The header lies outside the pages' frame, so it stays usable while the message editor has the
// frame disabled. A Flvrs file goes to the program folder's Clk; where that folder cannot be
// written (a system installation's, owned by root) it goes to the user's own store,
// <user data folder>/Clk, which is also where "Urlr" looks first for such a file.
#pragma once

#include "panel/pages/panel_context.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class QString;

namespace zentrik::panel {

class AlarmRows;

// The "Flvrs" argument taken apart: the first two characters give the number (0 when they are
// not a decimal integer), the rest the text with carriage returns removed, runs of blanks made
// one and blanks and control characters trimmed from both ends.
struct FlvrsNote {
    int Number = 0;
    std::string Text;
};
FlvrsNote ParseFlvrs(const QString& argument);

// The program folder's file that "Urlr" names, as written under `folder` ("\" and "/" both
// separate); nothing when the argument is absolute, climbs out with "..", leads out of the folder
// (and out of its Clk, which may itself be a link) through a link, or reaches the uninstaller's
// folder: a movie never starts the uninstaller.
std::optional<std::filesystem::path> InsideProgramFolder(const std::filesystem::path& folder,
                                                         std::string_view argument);

// <program folder>/Clk/<name>, the skin that "FldirT" names: a file name, not a path (no
// separator of either kind, not empty, "." or ".."), that does not lead out of the program folder
// and its Clk through a link; nothing otherwise.
std::optional<std::filesystem::path> SkinInClk(const std::filesystem::path& programFolder,
                                               std::string_view name);

class HeaderCommands final : public QObject {
public:
    // Connects SFlash1's commands to SFlash1FSCommand.
    HeaderCommands(PanelContext& context, AlarmRows& alarmRows);

    void SFlash1FSCommand(const QString& command, const QString& args);

private:
    void Fscmod(const std::string& argument);
    void Restart();
    void FldirT(const std::string& argument);
    void Flvrs(const QString& argument);
    void Urlr(const std::string& argument);
    void Setfoc();
    void ReportError(const std::string& text);

    PanelContext& ctx_;
    AlarmRows& alarmRows_;
};

} // namespace zentrik::panel
