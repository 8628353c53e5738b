/*
 * Reads the local clock into a LocalDateTime and formats one through a Delphi-style picture.
 * FormatDateTime builds a Formatter, whose run walks the picture with picture::Scanner and appends
 * output token by token. Tokens that stand for other pictures (whole dates, times, "c") recurse
 * into append on the locale's pictures, bounded to one nested level. Now re-reads the time zone
 * before NowInLoadedZone samples the real-time clock, and Make derives the weekday with DayOfWeek.
 */
#include "platform/time/datetime.h"

#include "platform/time/datetime_picture_p.h"

#include <cstdio>
#include <ctime>

namespace zentrik::platform {
namespace {

int DayOfWeek(int year, int month, int day)
{
    // Sakamoto's rule; 0 = Sunday.
    static constexpr int Offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // An out-of-range month would index past Offsets, so it reads as Sunday instead.
    if (month < 1 || month > 12)
        return 0;
    // January and February count as months of the previous year, so a leap day falls at the end of
    // that year. E.g. 19 June 2024: 2024 + 506 - 20 + 5 + Offsets[5] = 3 + 19 = 2537, and 2537 % 7
    // = 3, a Wednesday.
    if (month < 3)
        year -= 1;
    int dow = (year + year / 4 - year / 100 + year / 400 + Offsets[month - 1] + day) % 7;
    // For negative years % can yield a negative value, which is moved here into 0..6.
    return dow < 0 ? dow + 7 : dow;
}

// The formatter walks a picture the way Delphi's DateTimeToString does (picture::Scanner), and
// expands the pictures a token stands for ("ddddd", "t", "c") only one level deep.
class Formatter {
public:
    Formatter(const LocalDateTime& when, const LocaleFormats& formats)
        : when_(when), formats_(formats)
    {}

    std::string run(std::string_view picture)
    {
        // An empty picture formats as "c": the short date, plus the long time when the time is not
        // midnight.
        if (picture.empty())
            append("C");
        else
            append(picture);
        return std::move(out_);
    }

private:
    void number(int value, int digits)
    {
        char buffer[32];
        // The * width pads with zeros up to `digits` but never cuts: number(7, 2) gives "07",
        // number(2024, 2) stays "2024".
        std::snprintf(buffer, sizeof buffer, "%0*d", digits, value);
        out_ += buffer;
    }

    const std::string& name(const std::array<std::string, 12>& names, int month) const
    {
        static const std::string empty;
        return month >= 1 && month <= 12 ? names[static_cast<std::size_t>(month - 1)] : empty;
    }
    const std::string& dayName(const std::array<std::string, 7>& names) const
    {
        static const std::string empty;
        int d = when_.Weekday;
        return d >= 0 && d <= 6 ? names[static_cast<std::size_t>(d)] : empty;
    }

    void append(std::string_view f)
    {
        // The top picture runs at level 0 and a picture it names at level 1. A token inside that
        // one which names yet another picture yields nothing, which also ends a locale picture
        // that names itself.
        if (level_ >= 2)
            return;
        ++level_;
        // Set by an AM/PM part already written in this picture, so later hours of the same picture
        // stay 12-hour; each nested picture starts with its own flag.
        bool use12Hour = false;
        picture::Scanner scan(f);
        while (scan.Next()) {
            const char starter = scan.Starter();
            auto count = [&scan] { return scan.Count(); };
            switch (scan.Token()) {
            case 'Y': {
                int n = count();
                // One or two y give the last two digits, three or more the full year padded to
                // four.
                if (n <= 2)
                    number(when_.Year % 100, 2);
                else
                    number(when_.Year, 4);
                break;
            }
            case 'M': {
                int n = count();
                if (n <= 2)
                    number(when_.Month, n);
                else if (n == 3)
                    out_ += name(formats_.ShortMonthNames, when_.Month);
                else
                    out_ += name(formats_.LongMonthNames, when_.Month);
                break;
            }
            case 'D': {
                int n = count();
                if (n <= 2)
                    number(when_.Day, n);
                else if (n == 3)
                    out_ += dayName(formats_.ShortDayNames);
                else if (n == 4)
                    out_ += dayName(formats_.LongDayNames);
                else if (n == 5)
                    append(formats_.ShortDateFormat);
                else
                    append(formats_.LongDateFormat);
                break;
            }
            case 'H': {
                int n = count();
                // The hour is a 12-hour one when an AM/PM part follows before the next hour.
                bool quoted = false;
                // Looks ahead from the end of this hour token: the first unquoted 'a' or 'A'
                // decides, and another hour token met first ends the look. E.g. "h:nn AMPM" at
                // 13:05 gives "1:05 PM", while "hh:nn" at 13:05 gives "13:05".
                for (std::size_t p = scan.Position(); p < f.size(); ++p) {
                    char c = f[p];
                    if ((c == 'A' || c == 'a') && !quoted) {
                        if (picture::SameTextPrefix(f, p, "AM/PM")
                            || picture::SameTextPrefix(f, p, "A/P")
                            || picture::SameTextPrefix(f, p, "AMPM"))
                            use12Hour = true;
                        break;
                    }
                    if (c == 'H' || c == 'h')
                        break;
                    // Either quote character flips the one flag, so an 'a' inside quoted text is
                    // passed over.
                    if (c == '\'' || c == '"')
                        quoted = !quoted;
                }
                int h = when_.Hour;
                if (use12Hour) {
                    // Midnight reads 12 and afternoon hours lose 12: 0 -> 12, 13 -> 1, while 12
                    // stays 12.
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                // Hours, minutes and seconds use at most two digits; "hhh" is written like "hh".
                number(h, n > 2 ? 2 : n);
                break;
            }
            case 'N': {
                int n = count();
                number(when_.Minute, n > 2 ? 2 : n);
                break;
            }
            case 'S': {
                int n = count();
                number(when_.Second, n > 2 ? 2 : n);
                break;
            }
            case 'T': {
                int n = count();
                append(n == 1 ? formats_.ShortTimeFormat : formats_.LongTimeFormat);
                break;
            }
            case 'Z': {
                int n = count();
                // One z gives no padding, zz pads to two, three or more pad to three.
                number(when_.Millisecond, n > 3 ? 3 : n);
                break;
            }
            case 'A': {
                // Start is the picture offset of this token, so the AM/PM and A/P forms copy the
                // picture's own letters: with "am/pm" after noon the output is "pm", as written.
                const std::size_t at = scan.Start();
                const bool pm = when_.Hour >= 12;
                // Longer forms are tried before shorter ones, so "AAAA" gives the long day name
                // rather than "AAA" plus a literal A. An A matching no form is written as itself.
                if (scan.Take("AM/PM")) {
                    out_ += f.substr(pm ? at + 3 : at, 2);
                    use12Hour = true;
                } else if (scan.Take("A/P")) {
                    out_ += f.substr(pm ? at + 2 : at, 1);
                    use12Hour = true;
                } else if (scan.Take("AMPM")) {
                    out_ += pm ? formats_.TimePMString : formats_.TimeAMString;
                    use12Hour = true;
                } else if (scan.Take("AAAA")) {
                    out_ += dayName(formats_.LongDayNames);
                } else if (scan.Take("AAA")) {
                    out_ += dayName(formats_.ShortDayNames);
                } else {
                    out_ += starter;
                }
                break;
            }
            case 'C':
                count();
                append(formats_.ShortDateFormat);
                // The long time is added only when the hour, minute or second is not zero;
                // milliseconds are not looked at.
                if (when_.Hour != 0 || when_.Minute != 0 || when_.Second != 0) {
                    out_ += ' ';
                    append(formats_.LongTimeFormat);
                }
                break;
            // Separator characters are replaced by the locale's separators, not copied.
            case '/': out_ += formats_.DateSeparator; break;
            case ':': out_ += formats_.TimeSeparator; break;
            case '\'':
            case '"': out_ += scan.Quoted(); break;
            default: out_ += starter; break;
            }
        }
        --level_;
    }

    const LocalDateTime& when_;
    const LocaleFormats& formats_;
    std::string out_;
    int level_ = 0;
};

} // namespace

LocalDateTime LocalDateTime::Now()
{
    // localtime_r keeps the zone it loaded first; tzset looks at the zone file again (one stat)
    // and reloads it when it changed, so a clock that runs for days follows a switch of zone.
    ::tzset();
    return NowInLoadedZone();
}

LocalDateTime LocalDateTime::NowInLoadedZone()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    ::localtime_r(&ts.tv_sec, &tm);
    LocalDateTime t;
    t.Year = tm.tm_year + 1900;
    t.Month = tm.tm_mon + 1;
    t.Day = tm.tm_mday;
    t.Hour = tm.tm_hour;
    t.Minute = tm.tm_min;
    t.Second = tm.tm_sec > 59 ? 59 : tm.tm_sec; // a leap second reads as :59
    // tv_nsec is below one billion, so milliseconds fall in 0..999.
    t.Millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    t.Weekday = tm.tm_wday;
    return t;
}

LocalDateTime LocalDateTime::Make(int year, int month, int day, int hour, int minute, int second,
                                  int millisecond)
{
    LocalDateTime t;
    t.Year = year;
    t.Month = month;
    t.Day = day;
    t.Hour = hour;
    t.Minute = minute;
    t.Second = second;
    t.Millisecond = millisecond;
    // Weekday comes from DayOfWeek, so a date with an out-of-range month gets Sunday.
    t.Weekday = DayOfWeek(year, month, day);
    return t;
}

std::string FormatDateTime(std::string_view picture, const LocalDateTime& when,
                           const LocaleFormats& formats)
{
    return Formatter(when, formats).run(picture);
}

} // namespace zentrik::platform
