/*
 * Checks LocaleFormats::FromStrftime, which turns a locale's strftime time and date pictures and
 * its AM and PM strings into the pictures FormatDateTime reads, the separators and Windows-style
 * patterns, and FromSystem, which does the same for the locale the environment names. Each table
 * row gives the inputs and every expected output, then renders a morning and an afternoon time
 * with the converted formats. Empty or unknown inputs fall back to the POSIX formats.
 */
#include "platform/time/datetime.h"
#include "platform_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentrik::platform {
namespace {

// The first five fields are passed to FromStrftime in this order; the rest are compared with what
// it produces.
struct LocaleCase {
    const char* locale; // for the trace only
    const char* tFmt;
    const char* dFmt;
    const char* tFmtAmPm;
    const char* am;
    const char* pm;
    // expected
    const char* longTime;
    const char* shortTime;
    const char* shortDate;
    const char* timeSeparator;
    const char* dateSeparator;
    const char* windowsLongTime;
    const char* windowsShortTime;
    const char* windowsShortDate;
    const char* morning;   // FormatDateTime("tt") of 07:05:09
    const char* afternoon; // FormatDateTime("t") of 13:00
};

// The strftime pictures of real glibc locales (and two made-up ones for the odd corners).
const std::vector<LocaleCase> Cases = {
    {"en_US", "%r", "%m/%d/%Y", "%I:%M:%S %p", "AM", "PM", "hh:mm:ss AMPM", "hh:mm AMPM",
     "mm/dd/yyyy", ":", "/", "hh:mm:ss tt", "hh:mm tt", "MM/dd/yyyy", "07:05:09 AM", "01:00 PM"},
    {"de_DE", "%T", "%d.%m.%Y", "", "", "", "hh:mm:ss", "hh:mm", "dd.mm.yyyy", ":", ".", "HH:mm:ss",
     "HH:mm", "dd.MM.yyyy", "07:05:09", "13:00"},
    {"C", "%H:%M:%S", "%m/%d/%y", "%I:%M:%S %p", "AM", "PM", "hh:mm:ss", "hh:mm", "mm/dd/yy", ":",
     "/", "HH:mm:ss", "HH:mm", "MM/dd/yy", "07:05:09", "13:00"},
    {"fi_FI", "%H.%M.%S", "%d.%m.%Y", "", "", "", "hh.mm.ss", "hh.mm", "dd.mm.yyyy", ".", ".",
     "HH.mm.ss", "HH.mm", "dd.MM.yyyy", "07.05.09", "13.00"},
    {"en_AU-like", "%l:%M:%S %p", "%-d/%-m/%Y", "", "am", "pm", "h:mm:ss AMPM", "h:mm AMPM",
     "d/m/yyyy", ":", "/", "h:mm:ss tt", "h:mm tt", "d/M/yyyy", "7:05:09 am", "1:00 pm"},
    {"en_GB", "%T", "%d/%m/%y", "%l:%M:%S %P %Z", "am", "pm", "hh:mm:ss", "hh:mm", "dd/mm/yy", ":",
     "/", "HH:mm:ss", "HH:mm", "dd/MM/yy", "07:05:09", "13:00"},
    {"letters", "%Hh%M", "%Y-%m-%d", "", "", "", "hh\"h\"mm", "hh\"h\"mm", "yyyy-mm-dd", "h", "-",
     "HH'h'mm", "HH'h'mm", "yyyy-MM-dd", "07h05", "13h00"},
    {"ko_KR-like", "%H시 %M분 %S초", "%Y년 %m월 %d일", "", "", "", "hh시 nn분 ss초", "hh시 nn분",
     "yyyy년 mm월 dd일", "시 ", "년 ", "HH시 mm분 ss초", "HH시 mm분", "yyyy년 MM월 dd일",
     "07시 05분 09초", "13시 00분"},
    {"pt_BR-like", "%H:%M:%S", "%d de %B de %Y", "", "", "", "hh:mm:ss", "hh:mm",
     "dd\" de \"mmmm\" de \"yyyy", ":", " de ", "HH:mm:ss", "HH:mm", "dd' de 'MMMM' de 'yyyy",
     "07:05:09", "13:00"},
};

// A time picture with %p turns 12-hour, and %r takes the AM/PM picture, while one without stays
// 24-hour whatever the AM/PM strings; %l and %-d lose their padding; text that would read as a
// specifier, like the h in %Hh%M, is quoted; each separator is the text after the hour or the
// first date field; the short time drops the seconds.
TEST(LocaleFormatsTest, StrftimePicturesBecomeDelphiAndWindowsPictures)
{
    const LocalDateTime morning = LocalDateTime::Make(2024, 6, 19, 7, 5, 9);
    const LocalDateTime afternoon = LocalDateTime::Make(2024, 6, 19, 13, 0, 0);
    for (const LocaleCase& c : Cases) {
        SCOPED_TRACE(c.locale);
        LocaleFormats f = LocaleFormats::FromStrftime(c.tFmt, c.dFmt, c.tFmtAmPm, c.am, c.pm);
        EXPECT_EQ(f.LongTimeFormat, c.longTime);
        EXPECT_EQ(f.ShortTimeFormat, c.shortTime);
        EXPECT_EQ(f.ShortDateFormat, c.shortDate);
        EXPECT_EQ(f.TimeSeparator, c.timeSeparator);
        EXPECT_EQ(f.DateSeparator, c.dateSeparator);
        EXPECT_EQ(f.TimeAMString, c.am);
        EXPECT_EQ(f.TimePMString, c.pm);
        // The Windows patterns write a 12-hour hour as h or hh and a 24-hour one as HH, the month
        // as MM, the AM/PM part as tt, and quote literals with single quotes.
        EXPECT_EQ(f.WindowsLongTimePattern(), c.windowsLongTime);
        EXPECT_EQ(f.WindowsShortTimePattern(), c.windowsShortTime);
        EXPECT_EQ(f.WindowsShortDatePattern(), c.windowsShortDate);
        // tt renders with the long time picture and t with the short one, so the 12-hour rows show
        // AM or PM and the rest 24-hour hours.
        EXPECT_EQ(FormatDateTime("tt", morning, f), c.morning);
        EXPECT_EQ(FormatDateTime("t", afternoon, f), c.afternoon);
        // The alarm texts follow the locale's time separator but never its 12-hour clock.
        EXPECT_EQ(FormatDateTime("hh:nn", afternoon, f),
                  std::string("13") + c.timeSeparator + "00");
    }
}

TEST(LocaleFormatsTest, DateOfTheLocaleFormatsADate)
{
    const LocalDateTime day = LocalDateTime::Make(2024, 6, 9);
    struct Case {
        const char* dFmt;
        const char* shortDate;
        const char* longDate;
    };
    // The long date follows the short date's field order, month, day or year first, after the
    // weekday; %e and %b give an unpadded day and a short month name.
    const std::vector<Case> cases = {
        {"%m/%d/%Y", "06/09/2024", "Sunday, June 9, 2024"},
        {"%d.%m.%Y", "09.06.2024", "Sunday, 9 June 2024"},
        {"%Y-%m-%d", "2024-06-09", "Sunday, 2024 June 9"},
        {"%e %b %Y", "9 Jun 2024", "Sunday, 9 June 2024"},
        {"%x", "06/09/24", "Sunday, June 9, 2024"}, // "%x" inside D_FMT falls back, never loops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dFmt);
        LocaleFormats f = LocaleFormats::FromStrftime("%T", c.dFmt, "", "", "");
        EXPECT_EQ(FormatDateTime("ddddd", day, f), c.shortDate);
        EXPECT_EQ(FormatDateTime("dddddd", day, f), c.longDate);
    }
}

TEST(LocaleFormatsTest, EmptyPicturesFallBackToThePosixOnes)
{
    // Empty pictures give the same formats as the C locale row, even with AM and PM strings
    // present.
    LocaleFormats f = LocaleFormats::FromStrftime("", "", "", "AM", "PM");
    EXPECT_EQ(f.LongTimeFormat, "hh:mm:ss");
    EXPECT_EQ(f.ShortDateFormat, "mm/dd/yy");
}

// The environment's locale is read without changing the process's own.
TEST(LocaleFormatsTest, PosixLocaleFromTheEnvironment)
{
    // An unknown locale name yields the same formats as C and POSIX.
    for (const char* name : {"C", "POSIX", "C.UTF-8", "no_SUCH.locale"}) {
        SCOPED_TRACE(name);
        testing::ScopedEnv all("LC_ALL", std::string(name));
        LocaleFormats f = LocaleFormats::FromSystem();
        EXPECT_EQ(f.LongTimeFormat, "hh:mm:ss");
        EXPECT_EQ(f.ShortTimeFormat, "hh:mm");
        EXPECT_EQ(f.ShortDateFormat, "mm/dd/yy");
        EXPECT_EQ(f.TimeSeparator, ":");
        EXPECT_EQ(f.TimeAMString, "AM");
        EXPECT_EQ(f.TimePMString, "PM");
        // The name arrays index from 0, months from January and days from Sunday, so [5] is June
        // and [3] is Wednesday's short name.
        EXPECT_EQ(f.LongMonthNames[5], "June");
        EXPECT_EQ(f.ShortMonthNames[11], "Dec");
        EXPECT_EQ(f.LongDayNames[0], "Sunday");
        EXPECT_EQ(f.ShortDayNames[3], "Wed");
        EXPECT_EQ(f.WindowsLongTimePattern(), "HH:mm:ss");
        EXPECT_EQ(
            FormatDateTime("            mmmm . dd . dddd", LocalDateTime::Make(2024, 6, 19), f),
            "            June . 19 . Wednesday");
    }
}

} // namespace
} // namespace zentrik::platform
