#include "settings/time_texts.h"

#include "platform/posix/text.h"

#include <chrono>

namespace zentrik::settings {

namespace {

// An empty AM or PM designator marks nothing.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return !prefix.empty() && platform::StartsWithNoCase(text, prefix);
}

bool TakeNumber(std::string_view& text, int& value)
{
    std::size_t n = 0;
    value = 0;
    while (n < text.size() && n < 2 && std::isdigit(static_cast<unsigned char>(text[n]))) {
        value = value * 10 + (text[n] - '0');
        ++n;
    }
    text.remove_prefix(n);
    return n > 0;
}

bool TakeSeparator(std::string_view& text, std::string_view separator)
{
    if (!separator.empty() && text.substr(0, separator.size()) == separator) {
        text.remove_prefix(separator.size());
        return true;
    }
    if (!text.empty() && text.front() == ':') {
        text.remove_prefix(1);
        return true;
    }
    return false;
}

void SkipBlanks(std::string_view& text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
}

} // namespace

std::optional<TimeOfDay> ParseTimeOfDay(std::string_view text,
                                        const platform::LocaleFormats& formats)
{
    SkipBlanks(text);
    TimeOfDay t;
    int second = 0;
    if (!TakeNumber(text, t.Hour) || !TakeSeparator(text, formats.TimeSeparator)
        || !TakeNumber(text, t.Minute))
        return std::nullopt;
    std::string_view rest = text;
    if (TakeSeparator(rest, formats.TimeSeparator) && TakeNumber(rest, second))
        text = rest;
    SkipBlanks(text);
    int pm = -1;
    if (StartsWithNoCase(text, formats.TimeAMString)) {
        pm = 0;
        text.remove_prefix(formats.TimeAMString.size());
    } else if (StartsWithNoCase(text, formats.TimePMString)) {
        pm = 1;
        text.remove_prefix(formats.TimePMString.size());
    }
    SkipBlanks(text);
    if (!text.empty() || t.Minute > 59 || second > 59)
        return std::nullopt;
    if (pm >= 0) {
        if (t.Hour < 1 || t.Hour > 12)
            return std::nullopt;
        t.Hour = t.Hour % 12 + (pm == 1 ? 12 : 0);
    } else if (t.Hour > 23) {
        return std::nullopt;
    }
    return t;
}

std::string FormatTimeOfDay(const TimeOfDay& time, const platform::LocaleFormats& formats)
{
    return platform::FormatDateTime(
        "hh:nn", platform::LocalDateTime::Make(2000, 1, 1, time.Hour, time.Minute), formats);
}

std::optional<CalendarDate> ParseDateString(std::string_view text)
{
    if (text.size() != 6)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    auto two = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    CalendarDate date{2000 + two(4), two(0), two(2)};
    const std::chrono::year_month_day ymd{std::chrono::year{date.Year},
                                          std::chrono::month{static_cast<unsigned>(date.Month)},
                                          std::chrono::day{static_cast<unsigned>(date.Day)}};
    if (!ymd.ok())
        return std::nullopt;
    return date;
}

std::string FormatDateString(const CalendarDate& date)
{
    return platform::FormatDateTime("mmddyy",
                                    platform::LocalDateTime::Make(date.Year, date.Month, date.Day),
                                    platform::LocaleFormats::Default());
}
} // namespace zentrik::settings
