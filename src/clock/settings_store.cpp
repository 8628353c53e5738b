/*
 * Each call builds its own IniFile over the same file, and a load asks the screen-width callback
 * at that moment.
 */
#include "clock/settings_store.h"

#include "platform/profile/profile.h"

namespace zentrik::clock {

ProfileSettingsStore::ProfileSettingsStore(std::filesystem::path file,
                                           std::filesystem::path programFolder,
                                           std::function<int()> screenWidth)
    : file_(std::move(file)), programFolder_(std::move(programFolder)),
      screenWidth_(std::move(screenWidth))
{}

settings::ClockLoad ProfileSettingsStore::LoadSettings()
{
    const platform::IniFile ini(file_);
    // The width is read per load, so the default left edge follows a screen change between two
    // loads.
    return settings::LoadClockSettings(ini, {programFolder_, screenWidth_()});
}

void ProfileSettingsStore::SavePosition(const settings::FaceRect& faceOuter)
{
    platform::IniFile ini(file_);
    settings::SaveClockPosition(ini, faceOuter);
}

void ProfileSettingsStore::SaveMain(int opacity, const std::string& skinPath, bool showSeconds,
                                    bool showDate)
{
    platform::IniFile ini(file_);
    // Only Opacity and SkinPath are filled in, and the other fields keep their defaults. The two
    // check states go beside the settings object rather than in it.
    settings::ClockSettings s;
    s.Opacity = opacity;
    s.SkinPath = skinPath;
    settings::SaveClockMain(ini, s, showSeconds, showDate);
}

} // namespace zentrik::clock
