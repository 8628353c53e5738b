// A German locale's formats and names, for tests of texts built with the locale's names and
// clock (a 24-hour clock, no designators).
#pragma once

#include "platform/time/datetime.h"

namespace zentrik::testing {

inline platform::LocaleFormats GermanFormats()
{
    platform::LocaleFormats f =
        platform::LocaleFormats::FromStrftime("%H:%M:%S", "%d.%m.%Y", "%I:%M:%S %p", "", "");
    f.LongMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    f.LongDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                      "Donnerstag", "Freitag", "Samstag"};
    return f;
}

} // namespace zentrik::testing
