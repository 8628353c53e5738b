// The panel-wide state that is not held by a control: what the panel's subsystems share between
// their handlers. One instance lives as long as the panel.
#pragma once

#include "settings/program_files.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace zentrik::panel {

// The size the window constraints allow: the width is always 636 and the height 446..453
// (the window's outer size; its client area is 628 x 419).
inline constexpr int kWindowWidth = 636;
inline constexpr int kMinWindowHeight = 446;
inline constexpr int kMaxWindowHeight = 453;
inline constexpr int kClientWidth = 628;
inline constexpr int kClientHeight = 419;

struct WindowSize {
    int Width = kWindowWidth;
    int Height = kMaxWindowHeight;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
WindowSize ConstrainWindowSize(int width, int height);

struct PanelState {
    std::filesystem::path ProgramFolder; // without a trailing separator
    std::filesystem::path SettingsFolder;
    std::filesystem::path SettingsFile() const
    {
        return SettingsFolder / settings::program_files::kSettingsFileName;
    }
    // P + "/Clk/...": files of the program folder's "Clk".
    std::filesystem::path ClkPath(std::string_view name) const
    {
        return ProgramFolder / "Clk" / name;
    }

    // The clock face's alpha, loaded from Main/Opacity and shown in Edit1 and TrackBar1.
    int Opacity = 120;
    // True when the chosen skin cannot show the date; ShowDate is enabled when it is false.
    bool DateSupport = false;
    // DateVaaa, DateVbbb, DateVccc, DateVddd as the start-up load read them: the dates of the
    // rows top down (Date_1 .. Date_4). Not changed afterwards.
    std::array<std::string, 4> DateStrings{};
    // The path last chosen in any of the panel's file dialogs; empty at start, never stored.
    std::string LastChosenFile;
    // The window's outer size as the constraints hold it, stored back by the exit store.
    WindowSize OuterSize{};
};

} // namespace zentrik::panel
