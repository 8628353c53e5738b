#include "settings/clock_settings.h"

namespace zentrik::settings {
namespace {

namespace K = Keys;

std::size_t CheckIndex(const AlarmSlotKeys& slot)
{
    return static_cast<std::size_t>(slot.row - 1);
}

} // namespace

std::string TrimMessage(std::string_view text)
{
    auto isTrimmed = [](char c) {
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
    ClockLoad load;
    ClockSettings& s = load.settings;

    s.FaceLeft = file.ReadInteger(K::Position::CX.section, K::Position::CX.name,
                                  DefaultFaceLeft(env.screenWidth));
    s.FaceTop = file.ReadInteger(K::Position::CY.section, K::Position::CY.name, ClockDefaults::CY);
    s.FaceWidth = file.ReadInteger(K::Position::CW.section, K::Position::CW.name, ClockDefaults::CW);
    s.FaceHeight = file.ReadInteger(K::Position::CH.section, K::Position::CH.name, ClockDefaults::CH);

    s.Opacity = file.ReadInteger(K::Main::Opacity.section, K::Main::Opacity.name,
                                 ClockDefaults::Opacity);
    s.SkinPath = file.ReadString(K::Main::Clk.section, K::Main::Clk.name,
                                 DefaultSkinPath(env.programFolder));
    load.ShowSeconds = file.ReadBool(K::Main::Sec.section, K::Main::Sec.name, ClockDefaults::Sec);
    load.ShowDate = file.ReadBool(K::Main::Date.section, K::Main::Date.name, ClockDefaults::Date);

    // Time, on/off, beep and message of each slot, from Vaaa up; then the date keys by their
    // own names; then the files. The dates are the ones that pair in reverse.
    for (const AlarmSlotKeys& keys : AlarmSlotsBottomUp()) {
        AlarmSlot& slot = s.Slots[CheckIndex(keys)];
        slot.AlarmTime = file.ReadString(keys.time.section, keys.time.name, keys.clockTime);
        slot.Armed = file.ReadBool(keys.armed.section, keys.armed.name, ClockDefaults::AlarmOn);
        slot.Beep = file.ReadBool(keys.beep.section, keys.beep.name, ClockDefaults::AlarmBeep);
        slot.Message = TrimMessage(file.ReadString(keys.message.section, keys.message.name, ""));
    }
    for (const KeyRef& dateKey :
         {K::Vars::DateVaaa, K::Vars::DateVbbb, K::Vars::DateVccc, K::Vars::DateVddd}) {
        for (const AlarmSlotKeys& keys : AlarmSlots())
            if (keys.date == dateKey)
                s.Slots[CheckIndex(keys)].AlarmDate =
                    file.ReadString(dateKey.section, dateKey.name, "");
    }
    for (const AlarmSlotKeys& keys : AlarmSlotsBottomUp())
        s.Slots[CheckIndex(keys)].FileToOpen = file.ReadString(keys.file.section, keys.file.name, "");
    return load;
}

void SaveClockPosition(platform::IniFile& file, const FaceRect& face)
{
    file.WriteInteger(K::Position::CX.section, K::Position::CX.name, face.left);
    file.WriteInteger(K::Position::CY.section, K::Position::CY.name, face.top);
    file.WriteInteger(K::Position::CW.section, K::Position::CW.name, face.width);
    file.WriteInteger(K::Position::CH.section, K::Position::CH.name, face.height);
}

void SaveClockMain(platform::IniFile& file, const ClockSettings& settings, bool showSeconds,
                   bool showDate)
{
    file.WriteInteger(K::Main::Opacity.section, K::Main::Opacity.name, settings.Opacity);
    file.WriteString(K::Main::Clk.section, K::Main::Clk.name, settings.SkinPath);
    file.WriteBool(K::Main::Sec.section, K::Main::Sec.name, showSeconds);
    file.WriteBool(K::Main::Date.section, K::Main::Date.name, showDate);
}

} // namespace zentrik::settings
