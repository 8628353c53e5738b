#include "panel/core/title_clock.h"

namespace zentrik::panel {

namespace {
constexpr const char* kCaptionLead = "       ";
constexpr const char* kDatePicture = "            mmmm . dd . dddd";
} // namespace

TitleTexts TitleClock::Tick()
{
    TitleTexts t;
    t.movieTime = platform::FormatDateTime("tt", time_.Now(), formats_);
    t.caption = kCaptionLead + platform::FormatDateTime("tt", time_.Now(), formats_)
                + platform::FormatDateTime(kDatePicture, time_.Now(), formats_);
    t.applicationTitle = kRunningTitle;
    return t;
}

} // namespace zentrik::panel
