#include "panel/core/time_format.h"

#include "platform/posix/text.h"

#include <cctype>
#include <chrono>

namespace zentrik::panel {

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement)
{
    if (pattern.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(pattern, from);
        if (at == std::string_view::npos)
            break;
        out.append(text.substr(from, at - from));
        out.append(replacement);
        from = at + pattern.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string PickerTimeFormat(const std::optional<std::string>& sTimeFormat,
                             std::string_view shortTimeFormat)
{
    if (sTimeFormat)
        return ReplaceAll(*sTimeFormat, "ss", "");
    const std::string withTt = ReplaceAll(shortTimeFormat, "AMPM", "tt");
    if (withTt != shortTimeFormat)
        return ReplaceAll(withTt, "ss", "");
    return ReplaceAll(ReplaceAll(withTt, "ss", ""), "h", "H");
}

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Walks a Windows picture: runs of a field letter go to `field`, quoted text and other
// characters are copied as literals (letters quoted, since Qt would read them as fields).
template <typename Field>
std::string Convert(std::string_view picture, std::string_view fieldLetters, Field field)
{
    std::string out;
    std::string literal;
    auto flush = [&] {
        if (literal.empty())
            return;
        bool needsQuotes = false;
        for (char c : literal)
            needsQuotes = needsQuotes || IsLetter(c) || c == '\'';
        if (!needsQuotes) {
            out += literal;
        } else {
            out += '\'';
            for (char c : literal)
                out += c == '\'' ? std::string("''") : std::string(1, c);
            out += '\'';
        }
        literal.clear();
    };
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            const std::size_t end = picture.find('\'', i + 1);
            const std::size_t stop = end == std::string_view::npos ? picture.size() : end;
            if (stop == i + 1 && end != std::string_view::npos)
                literal += '\''; // '' is a quote
            else
                literal.append(picture.substr(i + 1, stop - i - 1));
            i = end == std::string_view::npos ? picture.size() : end + 1;
            continue;
        }
        if (fieldLetters.find(c) != std::string_view::npos) {
            std::size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
            std::string converted = field(c, run);
            if (!converted.empty()) {
                flush();
                out += converted;
            }
            i += run;
            continue;
        }
        literal += c;
        ++i;
    }
    flush();
    return out;
}

} // namespace

std::string QtTimeFormat(std::string_view windowsPicture)
{
    return Convert(windowsPicture, "hHmst", [](char c, std::size_t run) -> std::string {
        const std::size_t n = run >= 2 ? 2 : 1;
        switch (c) {
        case 'h': return std::string(n, 'h');
        case 'H': return std::string(n, 'H');
        case 'm': return std::string(n, 'm');
        case 's': return std::string(n, 's');
        case 't': return "AP";
        }
        return {};
    });
}

std::string QtDateFormat(std::string_view windowsPicture)
{
    return Convert(windowsPicture, "dMyg", [](char c, std::size_t run) -> std::string {
        switch (c) {
        case 'd': return std::string(run > 4 ? 4 : run, 'd');
        case 'M': return std::string(run > 4 ? 4 : run, 'M');
        case 'y': return run <= 2 ? std::string("yy") : std::string("yyyy");
        case 'g': return {}; // the era has no Qt field and no use in the pickers
        }
        return {};
    });
}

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
    if (!TakeNumber(text, t.hour) || !TakeSeparator(text, formats.timeSeparator)
        || !TakeNumber(text, t.minute))
        return std::nullopt;
    std::string_view rest = text;
    if (TakeSeparator(rest, formats.timeSeparator) && TakeNumber(rest, second))
        text = rest;
    SkipBlanks(text);
    int pm = -1;
    if (StartsWithNoCase(text, formats.timeAMString)) {
        pm = 0;
        text.remove_prefix(formats.timeAMString.size());
    } else if (StartsWithNoCase(text, formats.timePMString)) {
        pm = 1;
        text.remove_prefix(formats.timePMString.size());
    }
    SkipBlanks(text);
    if (!text.empty() || t.minute > 59 || second > 59)
        return std::nullopt;
    if (pm >= 0) {
        if (t.hour < 1 || t.hour > 12)
            return std::nullopt;
        t.hour = t.hour % 12 + (pm == 1 ? 12 : 0);
    } else if (t.hour > 23) {
        return std::nullopt;
    }
    return t;
}

std::string FormatTimeOfDay(const TimeOfDay& time, const platform::LocaleFormats& formats)
{
    return platform::FormatDateTime(
        "hh:nn", platform::LocalDateTime::Make(2000, 1, 1, time.hour, time.minute), formats);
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
    const std::chrono::year_month_day ymd{std::chrono::year{date.year},
                                          std::chrono::month{static_cast<unsigned>(date.month)},
                                          std::chrono::day{static_cast<unsigned>(date.day)}};
    if (!ymd.ok())
        return std::nullopt;
    return date;
}

std::string FormatDateString(const CalendarDate& date)
{
    return platform::FormatDateTime("mmddyy",
                                    platform::LocalDateTime::Make(date.year, date.month, date.day),
                                    platform::LocaleFormats::Default());
}

} // namespace zentrik::panel
