// Local time, the user's regional formats (from the POSIX locale, as Windows-style pictures) and
// a date-time formatter for Delphi-style FormatDateTime pictures.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zentrik::platform {

struct LocalDateTime {
    int Year = 2000; // four digits
    int Month = 1;   // 1..12
    int Day = 1;     // 1..31
    int Hour = 0;    // 0..23
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
    int Weekday = 0; // 0 = Sunday .. 6 = Saturday

    // Looks at the system's time zone first (a stat of the zone file, reloaded when it
    // changed), so a switch of zone shows at the next reading.
    static LocalDateTime Now();
    // The same reading in the zone the process loaded last, without that look: for a caller
    // that reads the clock again moments after a Now().
    static LocalDateTime NowInLoadedZone();
    // Fills Weekday from the date.
    static LocalDateTime Make(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0, int millisecond = 0);
};

struct LocaleFormats {
    std::string ShortTimeFormat = "hh:nn"; // Delphi picture, e.g. "hh:nn" or "h:nn AMPM"
    std::string LongTimeFormat = "hh:nn:ss";
    std::string ShortDateFormat = "dd.MM.yyyy"; // Delphi picture (month "m"/"mm", case free)
    std::string LongDateFormat = "dddd, d mmmm yyyy";
    std::string TimeSeparator = ":";
    std::string DateSeparator = ".";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{};
    std::array<std::string, 12> LongMonthNames{};
    std::array<std::string, 7> ShortDayNames{}; // Sunday first
    std::array<std::string, 7> LongDayNames{};

    // "C"/English names, ":" and the defaults above.
    static LocaleFormats Default();
    // The LC_TIME locale of the environment (LC_ALL, LC_TIME, LANG), read through nl_langinfo_l
    // without touching the process's own locale; the process's current locale when the
    // environment names none that is installed. Names come back in UTF-8.
    static LocaleFormats FromSystem();

    // The conversion behind FromSystem, from the locale's strftime pictures: `timeFormat` (T_FMT),
    // `dateFormat` (D_FMT), `timeFormatAmPm` (T_FMT_AMPM, what "%r" stands for) and the AM/PM
    // strings. Long time follows T_FMT; short time is long time without its seconds; the time
    // separator is what stands between hours and minutes, the date separator what stands between
    // the first two parts of the date. Minutes right after hours are written "mm" (as Delphi's
    // own formats do), elsewhere "nn". Names are left at the English defaults.
    static LocaleFormats FromStrftime(std::string_view timeFormat, std::string_view dateFormat,
                                      std::string_view timeFormatAmPm, std::string_view am,
                                      std::string_view pm);

    // The Windows-style pictures the panel works on ("HH:mm:ss", "h:mm:ss tt", "dd.MM.yyyy"),
    // made from the Delphi pictures above: hours are "H"/"HH" unless the picture has an AM/PM
    // part, the AM/PM part is "tt", separators are written as the locale's characters and
    // literal text is put in single quotes.
    std::string WindowsShortTimePattern() const;
    std::string WindowsLongTimePattern() const;
    std::string WindowsShortDatePattern() const;
};

// Delphi FormatDateTime: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes after h/hh), yy yyyy,
// h hh, n nn, s ss, z zzz, t tt, am/pm a/p ampm, "/" and ":" as the locale's separators,
// quoted literal text, and c. "hh:nn" of 07:05 is "07:05"; "mmddyy" of 19 June 2024 is "061924".
std::string FormatDateTime(std::string_view picture, const LocalDateTime& when,
                           const LocaleFormats& formats);

} // namespace zentrik::platform
