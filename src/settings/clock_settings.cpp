/*
 * Loads the clock's settings record from the settings file and writes back its face rectangle and
 * main switches. LoadClockSettings reads every value through ReadInteger, ReadBool and ReadText
 * with Program::Clock, so each missing key gets the clock's default from the table. Alarm values
 * land in Slots by each slot's panel row. Each save function writes its keys one by one and then
 * flushes the file.
 */
#include "settings/clock_settings.h"

namespace zentrik::settings {
namespace {

namespace K = Keys;

// Maps a slot's Row (1..4) to 0..3, so Slots ends up in AlarmSlots() order: Vddd (row 1) at index
// 0 and Vaaa (row 4) at index 3.
std::size_t CheckIndex(const AlarmSlotKeys& slot)
{
    return static_cast<std::size_t>(slot.Row - 1);
}

} // namespace

// Strips from both ends every byte up to 0x20 (space, tab, CR, LF and the other control
// characters) and DEL; the same bytes inside the text stay. For example "\t hi there \r\n" becomes
// "hi there", and an all-blank text becomes empty.
std::string TrimMessage(std::string_view text)
{
    auto isTrimmed = [](char c) {
        // The cast makes bytes of 0x80 and up compare as 128..255, so non-ASCII letters at either
        // end are kept instead of being read as negative and trimmed.
        auto u = static_cast<unsigned char>(c);
        return u <= ' ' || u == 0x7F;
    };
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

ClockLoad LoadClockSettings(const platform::IniFile& file, const Environment& env)
{
    constexpr Program clock = Program::Clock;
    ClockLoad load;
    ClockSettings& s = load.Settings;

    s.FaceLeft = ReadInteger(file, K::Position::CX, clock, env);
    s.FaceTop = ReadInteger(file, K::Position::CY, clock, env);
    s.FaceWidth = ReadInteger(file, K::Position::CW, clock, env);
    s.FaceHeight = ReadInteger(file, K::Position::CH, clock, env);

    s.Opacity = ReadInteger(file, K::Main::Opacity, clock, env);
    s.SkinPath = ReadText(file, K::Main::Clk, clock, env);
    load.ShowSeconds = ReadBool(file, K::Main::Sec, clock, env);
    load.ShowDate = ReadBool(file, K::Main::Date, clock, env);

    // Time, on/off, beep and message of each slot from Vaaa up, then the date keys in the order
    // of their own names, then the files. The date keys are the ones that pair in reverse.
    for (const AlarmSlotKeys& keys : AlarmSlotsBottomUp()) {
        // Walking bottom up still fills by row: the first pass (Vaaa, row 4) writes Slots[3].
        AlarmSlot& slot = s.Slots[CheckIndex(keys)];
        slot.AlarmTime = ReadText(file, keys.Time, clock, env);
        slot.Armed = ReadBool(file, keys.Armed, clock, env);
        slot.Beep = ReadBool(file, keys.Beep, clock, env);
        slot.Message = TrimMessage(ReadText(file, keys.Message, clock, env));
    }
    for (const KeyRef& dateKey :
         {K::Vars::DateVaaa, K::Vars::DateVbbb, K::Vars::DateVccc, K::Vars::DateVddd}) {
        // Finds the slot that owns this date key. DateVaaa belongs to Vddd (row 1), so it is read
        // into Slots[0].AlarmDate.
        for (const AlarmSlotKeys& keys : AlarmSlots())
            if (keys.Date == dateKey)
                s.Slots[CheckIndex(keys)].AlarmDate = ReadText(file, dateKey, clock, env);
    }
    for (const AlarmSlotKeys& keys : AlarmSlotsBottomUp())
        s.Slots[CheckIndex(keys)].FileToOpen = ReadText(file, keys.File, clock, env);
    return load;
}

void SaveClockPosition(platform::IniFile& file, const FaceRect& face)
{
    WriteInteger(file, K::Position::CX, face.Left);
    WriteInteger(file, K::Position::CY, face.Top);
    WriteInteger(file, K::Position::CW, face.Width);
    WriteInteger(file, K::Position::CH, face.Height);
    // The flush follows all four writes. A write that throws skips it, but the keys already
    // written stay.
    file.Flush();
}

void SaveClockMain(platform::IniFile& file, const ClockSettings& settings, bool showSeconds,
                   bool showDate)
{
    WriteInteger(file, K::Main::Opacity, settings.Opacity);
    WriteText(file, K::Main::Clk, settings.SkinPath);
    WriteBool(file, K::Main::Sec, showSeconds);
    WriteBool(file, K::Main::Date, showDate);
    file.Flush();
}

} // namespace zentrik::settings
