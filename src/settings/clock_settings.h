// The clock's copy of its settings and the three operations that read and write it.
#pragma once

#include "platform/profile/profile.h"
#include "settings/settings.h"

#include <array>
#include <string>

namespace zentrik::settings {

struct AlarmSlot {
    bool Armed = true;      // the slot may fire
    std::string AlarmTime;  // as time_texts.h writes it
    std::string AlarmDate;  // as time_texts.h writes it, or empty for every day
    std::string Message;    // without leading and trailing blanks and control characters
    std::string FileToOpen; // a command line or a document path
    bool Beep = true;
};

struct ClockSettings {
    int FaceLeft = 0;
    int FaceTop = 0;
    int FaceWidth = 0;
    int FaceHeight = 0;
    int Opacity = 0;
    std::string SkinPath;
    // In the order the clock checks them, the same order as AlarmSlots(): Vddd, Vccc, Vbbb, Vaaa.
    std::array<AlarmSlot, 4> Slots{};
};

// What LoadSettings reads: the record, and the two display switches, which are not part of it
// because they belong to the command form's check boxes.
struct ClockLoad {
    ClockSettings Settings;
    bool ShowSeconds = ClockDefaults::Sec; // Main/Sec
    bool ShowDate = ClockDefaults::Date;   // Main/Date
};

// LoadSettings: reads the clock's keys in its fixed order, applying the clock's defaults.
ClockLoad LoadClockSettings(const platform::IniFile& file, const Environment& env);

struct FaceRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// SavePosition: the face window's outer rectangle into Position/CX, CY, CW, CH.
// Throws platform::ProfileWriteError; keys written before a failure stay written.
void SaveClockPosition(platform::IniFile& file, const FaceRect& face);

// SaveMain: Opacity (the value last read, not the live alpha), Clk, Sec and Date.
// Throws platform::ProfileWriteError.
void SaveClockMain(platform::IniFile& file, const ClockSettings& settings, bool showSeconds,
                   bool showDate);

// Removes leading and trailing blanks and control characters, as the clock does to a message.
std::string TrimMessage(std::string_view text);

} // namespace zentrik::settings
