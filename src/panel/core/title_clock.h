// The title clock: once a second the header movie's "time", the window caption with the
// running time and date, and the application title. Plain code over a time source and the
// locale's formats; the form applies the texts.
#pragma once

#include "platform/time/clock_source.h"
#include "platform/time/datetime.h"

#include <string>

namespace zentrik::panel {

inline constexpr const char* kStartTitle = "Dialdeck";
inline constexpr const char* kRunningTitle = "Zentrik CONTROL";

struct TitleTexts {
    std::string MovieTime;        // the header movie's variable "time"
    std::string Caption;          // the main window's caption
    std::string ApplicationTitle; // the application window's title
};

class TitleClock {
public:
    TitleClock(platform::TimeSource& time, platform::LocaleFormats formats)
        : time_(time), formats_(std::move(formats))
    {}

    // One tick: each part reads the clock for itself, as the caption's parts are made one
    // after the other.
    TitleTexts Tick();

private:
    platform::TimeSource& time_;
    platform::LocaleFormats formats_;
};

} // namespace zentrik::panel
