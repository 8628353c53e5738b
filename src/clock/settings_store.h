// The clock's settings store: the settings file as the clock reads and writes it (LoadSettings,
// SavePosition, SaveMain), behind an interface so the actions run in tests without a file.
#pragma once

#include "settings/clock_settings.h"

#include <filesystem>
#include <functional>
#include <string>

namespace zentrik::clock {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual settings::ClockLoad LoadSettings() = 0;
    // Throws platform::ProfileWriteError.
    virtual void SavePosition(const settings::FaceRect& faceOuter) = 0;
    virtual void SaveMain(int opacity, const std::string& skinPath, bool showSeconds,
                          bool showDate) = 0;
};

// The profile file in the settings folder. The screen width is asked for at every load: the
// default left edge depends on the screen at the moment of reading.
class ProfileSettingsStore final : public SettingsStore {
public:
    ProfileSettingsStore(std::filesystem::path file, std::filesystem::path programFolder,
                         std::function<int()> screenWidth);

    settings::ClockLoad LoadSettings() override;
    void SavePosition(const settings::FaceRect& faceOuter) override;
    void SaveMain(int opacity, const std::string& skinPath, bool showSeconds,
                  bool showDate) override;

private:
    std::filesystem::path file_;
    std::filesystem::path programFolder_;
    std::function<int()> screenWidth_;
};

} // namespace zentrik::clock
