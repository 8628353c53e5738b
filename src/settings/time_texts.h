// The alarm times and dates as the settings file stores them, read and written alike by the
// panel, which stores them, and by the clock, which compares them with the time of day.
#pragma once

#include "platform/time/datetime.h"

#include <optional>
#include <string>
#include <string_view>

namespace zentrik::settings {

struct TimeOfDay {
    int Hour = 0; // 0..23
    int Minute = 0;
    friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// A stored time read with the locale's time format: hours, the separator (or ":"), minutes,
// optionally seconds, optionally the AM or PM string. Nothing else parses.
std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text,
                                        const platform::LocaleFormats& formats);
// The stored alarm time: two-digit hour 00..23, the locale's time separator, two-digit minute.
std::string FormatTimeOfDay(const TimeOfDay& time, const platform::LocaleFormats& formats);

struct CalendarDate {
    int Year = 2000;
    int Month = 1;
    int Day = 1;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The stored alarm date: month from characters 1-2, day from 3-4, year 2000 + characters 5-6.
// Anything that is not six digits naming a real date gives nothing.
std::optional<CalendarDate> ParseDateString(std::string_view text);
std::string FormatDateString(const CalendarDate& date);

} // namespace zentrik::settings
