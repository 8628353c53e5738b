/*
 * Builds one tick's title texts from the time source and the locale formats: the movie time, the
 * caption with time and date, and the running title.
 */
#include "panel/core/title_clock.h"

namespace zentrik::panel {

namespace {
constexpr const char* kCaptionLead = "       ";
constexpr const char* kDatePicture = "            mmmm . dd . dddd";
} // namespace

TitleTexts TitleClock::Tick()
{
    TitleTexts t;
    t.MovieTime = platform::FormatDateTime("tt", time_.Now(), formats_);
    t.Caption = kCaptionLead + platform::FormatDateTime("tt", time_.Now(), formats_)
                + platform::FormatDateTime(kDatePicture, time_.Now(), formats_);
    t.ApplicationTitle = kRunningTitle;
    return t;
}

} // namespace zentrik::panel
