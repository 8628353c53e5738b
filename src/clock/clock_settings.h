// The clock's settings as the clock uses them: the record of the settings module, the slots by
// name, and the settings file behind an interface so the actions run in tests without one.
#pragma once

#include "settings/clock_settings.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zentrik::clock {

using settings::AlarmSlot;
using settings::ClockSettings;
using settings::FaceRect;
using LoadedSettings = settings::ClockLoad;

// The slots in the record's order, which is the order the scheduler checks them.
enum class SlotId : int { Vddd = 0, Vccc = 1, Vbbb = 2, Vaaa = 3 };

inline AlarmSlot& SlotOf(ClockSettings& s, SlotId id)
{
    return s.Slots[static_cast<int>(id)];
}
inline const AlarmSlot& SlotOf(const ClockSettings& s, SlotId id)
{
    return s.Slots[static_cast<int>(id)];
}

// Blanks and control characters removed at both ends.
inline std::string TrimBlanks(std::string_view text)
{
    return settings::TrimMessage(text);
}

// The settings file as the clock sees it: LoadSettings, SavePosition, SaveMain.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual LoadedSettings LoadSettings() = 0;
    // Throws platform::ProfileWriteError.
    virtual void SavePosition(const FaceRect& faceOuter) = 0;
    virtual void SaveMain(int opacity, const std::string& skinPath, bool showSeconds,
                          bool showDate) = 0;
};

// The profile file in the settings folder. The screen width is asked for at every load: the
// default left edge depends on the screen at the moment of reading.
class ProfileSettingsStore final : public SettingsStore {
public:
    ProfileSettingsStore(std::filesystem::path file, std::filesystem::path programFolder,
                         std::function<int()> screenWidth);

    LoadedSettings LoadSettings() override;
    void SavePosition(const FaceRect& faceOuter) override;
    void SaveMain(int opacity, const std::string& skinPath, bool showSeconds,
                  bool showDate) override;

private:
    std::filesystem::path file_;
    std::filesystem::path programFolder_;
    std::function<int()> screenWidth_;
};

// Program folder + "/Clk/Clock1.ksn".
inline std::string DefaultSkinPath(const std::filesystem::path& programFolder)
{
    return settings::DefaultSkinPath(programFolder);
}

} // namespace zentrik::clock
