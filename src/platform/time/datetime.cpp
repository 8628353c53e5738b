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
    if (month < 1 || month > 12)
        return 0;
    if (month < 3)
        year -= 1;
    int dow = (year + year / 4 - year / 100 + year / 400 + Offsets[month - 1] + day) % 7;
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
        int d = when_.dayOfWeek;
        return d >= 0 && d <= 6 ? names[static_cast<std::size_t>(d)] : empty;
    }

    void append(std::string_view f)
    {
        if (level_ >= 2)
            return;
        ++level_;
        bool use12Hour = false;
        picture::Scanner scan(f);
        while (scan.Next()) {
            const char starter = scan.Starter();
            auto count = [&scan] { return scan.Count(); };
            switch (scan.Token()) {
            case 'Y': {
                int n = count();
                if (n <= 2)
                    number(when_.year % 100, 2);
                else
                    number(when_.year, 4);
                break;
            }
            case 'M': {
                int n = count();
                if (n <= 2)
                    number(when_.month, n);
                else if (n == 3)
                    out_ += name(formats_.shortMonthNames, when_.month);
                else
                    out_ += name(formats_.longMonthNames, when_.month);
                break;
            }
            case 'D': {
                int n = count();
                if (n <= 2)
                    number(when_.day, n);
                else if (n == 3)
                    out_ += dayName(formats_.shortDayNames);
                else if (n == 4)
                    out_ += dayName(formats_.longDayNames);
                else if (n == 5)
                    append(formats_.shortDateFormat);
                else
                    append(formats_.longDateFormat);
                break;
            }
            case 'H': {
                int n = count();
                // The hour is a 12-hour one when an AM/PM part follows before the next hour.
                bool quoted = false;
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
                    if (c == '\'' || c == '"')
                        quoted = !quoted;
                }
                int h = when_.hour;
                if (use12Hour) {
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                number(h, n > 2 ? 2 : n);
                break;
            }
            case 'N': {
                int n = count();
                number(when_.minute, n > 2 ? 2 : n);
                break;
            }
            case 'S': {
                int n = count();
                number(when_.second, n > 2 ? 2 : n);
                break;
            }
            case 'T': {
                int n = count();
                append(n == 1 ? formats_.shortTimeFormat : formats_.longTimeFormat);
                break;
            }
            case 'Z': {
                int n = count();
                number(when_.millisecond, n > 3 ? 3 : n);
                break;
            }
            case 'A': {
                const std::size_t at = scan.Start();
                const bool pm = when_.hour >= 12;
                if (scan.Take("AM/PM")) {
                    out_ += f.substr(pm ? at + 3 : at, 2);
                    use12Hour = true;
                } else if (scan.Take("A/P")) {
                    out_ += f.substr(pm ? at + 2 : at, 1);
                    use12Hour = true;
                } else if (scan.Take("AMPM")) {
                    out_ += pm ? formats_.timePMString : formats_.timeAMString;
                    use12Hour = true;
                } else if (scan.Take("AAAA")) {
                    out_ += dayName(formats_.longDayNames);
                } else if (scan.Take("AAA")) {
                    out_ += dayName(formats_.shortDayNames);
                } else {
                    out_ += starter;
                }
                break;
            }
            case 'C':
                count();
                append(formats_.shortDateFormat);
                if (when_.hour != 0 || when_.minute != 0 || when_.second != 0) {
                    out_ += ' ';
                    append(formats_.longTimeFormat);
                }
                break;
            case '/': out_ += formats_.dateSeparator; break;
            case ':': out_ += formats_.timeSeparator; break;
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
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec; // a leap second reads as :59
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    t.dayOfWeek = tm.tm_wday;
    return t;
}

LocalDateTime LocalDateTime::Make(int year, int month, int day, int hour, int minute, int second,
                                  int millisecond)
{
    LocalDateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.millisecond = millisecond;
    t.dayOfWeek = DayOfWeek(year, month, day);
    return t;
}

std::string FormatDateTime(std::string_view picture, const LocalDateTime& when,
                           const LocaleFormats& formats)
{
    return Formatter(when, formats).run(picture);
}

} // namespace zentrik::platform
