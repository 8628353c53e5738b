// The panel's texts of time and date: the pickers' display format built by the activation's
// rules, the settings file's "hh:mm" and "mmddyy" texts, and the Windows-style pictures turned
// into Qt's display formats.
#pragma once

#include "platform/time/datetime.h"

#include <optional>
#include <string>
#include <string_view>

namespace zentrik::panel {

// Every occurrence of `pattern`, searched from left to right without overlap and with regard to
// case, replaced; an empty pattern or one that does not occur leaves the text as it is.
std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);

// The time pickers' display format (a Windows-style picture). With the user's own time format
// (`sTimeFormat`) every "ss" is removed from it - the separator before the seconds stays, so
// "HH:mm:ss" gives "HH:mm:". Without one, the short time format: "AMPM" becomes "tt" and, when
// that changed it, every "ss" goes; when it did not, every "ss" goes and every "h" becomes "H".
std::string PickerTimeFormat(const std::optional<std::string>& sTimeFormat,
                             std::string_view shortTimeFormat);

// A Windows-style time or date picture ("h:mm tt", "dd.MM.yyyy") as a Qt display format.
// Literal text stays literal; letters Qt would read as fields are quoted.
std::string QtTimeFormat(std::string_view windowsPicture);
std::string QtDateFormat(std::string_view windowsPicture);

struct TimeOfDay {
    int hour = 0; // 0..23
    int minute = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// A stored time read with the locale's time format: hours, the separator (or ":"), minutes,
// optionally seconds, optionally the AM or PM string. Nothing else parses.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text,
                                        const platform::LocaleFormats& formats);
// "hh:mm": two-digit hour 00..23, the locale's time separator, two-digit minute.
std::string FormatTimeOfDay(const TimeOfDay& time, const platform::LocaleFormats& formats);

struct CalendarDate {
    int year = 2000;
    int month = 1;
    int day = 1;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// "mmddyy": month from characters 1-2, day from 3-4, year 2000 + characters 5-6. Anything that
// is not six digits naming a real date gives nothing.
std::optional<CalendarDate> ParseDateString(std::string_view text);
std::string FormatDateString(const CalendarDate& date);

} // namespace zentrik::panel
