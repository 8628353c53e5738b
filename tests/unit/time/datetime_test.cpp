/*
 * Checks FormatDateTime, which renders a picture for a LocalDateTime under a LocaleFormats, and
 * LocalDateTime, whose Make derives the weekday and whose Now reads the local clock. Most tests
 * are tables of picture, time and expected text, each traced by its picture. English swaps the
 * default 24-hour, day-first pictures for 12-hour, month-first ones so the composite specifiers
 * show which pictures they expand.
 */
#include "platform/time/datetime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace zentrik::platform {
namespace {

struct FormatCase {
    const char* picture;
    LocalDateTime when;
    const char* expected;
};

// Wednesday 19 June 2024 with a morning and an afternoon time.
const LocalDateTime Morning = LocalDateTime::Make(2024, 6, 19, 7, 5, 9, 42);
const LocalDateTime Afternoon = LocalDateTime::Make(2024, 6, 19, 13, 0, 0, 5);
// Hour 0 prints as 0 in 24-hour pictures and as 12 under an AM/PM part.
const LocalDateTime Midnight = LocalDateTime::Make(2024, 6, 7, 0, 30, 0);

LocaleFormats English()
{
    LocaleFormats f = LocaleFormats::Default();
    f.ShortTimeFormat = "h:mm AMPM";
    f.LongTimeFormat = "h:mm:ss AMPM";
    f.ShortDateFormat = "M/d/yyyy";
    f.LongDateFormat = "dddd, mmmm d, yyyy";
    f.TimeSeparator = ":";
    f.DateSeparator = "/";
    return f;
}

TEST(FormatDateTimeTest, PicturesTheProgramsUse)
{
    const LocaleFormats f = LocaleFormats::Default(); // 24-hour "hh:nn:ss", "dd.MM.yyyy"
    // mmddyy reads mm as month since no hour precedes it, and tt, t and ddddd expand the locale's
    // long time, short time and short date pictures.
    const std::vector<FormatCase> cases = {
        {"mmddyy", Morning, "061924"},
        {"hh:nn", Morning, "07:05"},
        {"hh:nn", Afternoon, "13:00"},
        {"d", Midnight, "7"},
        {"d", Morning, "19"},
        {"n", Afternoon, "0"},
        {"n", Morning, "5"},
        {"tt", Morning, "07:05:09"},
        {"t", Afternoon, "13:00"},
        {"            mmmm . dd . dddd", Morning, "            June . 19 . Wednesday"},
        {"            mmmm . dd . dddd", Midnight, "            June . 07 . Friday"},
        {"ddddd", Morning, "19.06.2024"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatDateTime(c.picture, c.when, f), c.expected);
    }
}

TEST(FormatDateTimeTest, EverySpecifier)
{
    const LocaleFormats f = English();
    // yyy gives four digits like yyyy, h, n and s cap at two digits and z at three, and letters
    // with no meaning such as x and B are copied; c is short date plus long time, a date made
    // without a time shows only the date, and an empty picture acts as c.
    const std::vector<FormatCase> cases = {
        {"d dd ddd dddd", Midnight, "7 07 Fri Friday"},
        {"m mm mmm mmmm", Morning, "6 06 Jun June"},
        {"M MM MMM MMMM", Morning, "6 06 Jun June"},
        {"y yy yyy yyyy", Morning, "24 24 2024 2024"},
        {"h hh hhh", Morning, "7 07 07"},
        {"n nn nnn", Morning, "5 05 05"},
        {"s ss sss", Morning, "9 09 09"},
        {"z zz zzz zzzz", Afternoon, "5 05 005 005"},
        {"ddddd", Morning, "6/19/2024"},
        {"dddddd", Morning, "Wednesday, June 19, 2024"},
        {"t", Afternoon, "1:00 PM"},
        {"tt", Morning, "7:05:09 AM"},
        {"c", Morning, "6/19/2024 7:05:09 AM"},
        {"c", LocalDateTime::Make(2024, 6, 19), "6/19/2024"},
        {"", Morning, "6/19/2024 7:05:09 AM"},
        {"aaa aaaa", Morning, "Wed Wednesday"},
        {"x", Morning, "x"},
        {"Bx", Morning, "Bx"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatDateTime(c.picture, c.when, f), c.expected);
    }
}

TEST(FormatDateTimeTest, MinutesAfterHoursAndTwelveHourClock)
{
    LocaleFormats f = English();
    f.TimeAMString = "vorm.";
    f.TimePMString = "nachm.";
    // An AMPM part becomes TimeAMString or TimePMString in any written case, while AM/PM and A/P
    // keep their case; any of them puts the hours on a 12-hour clock, so 13:00 shows 1 and 00:30
    // shows 12.
    const std::vector<FormatCase> cases = {
        {"hh:mm", Morning, "07:05"}, // m right after an hour token is minutes
        {"hh mm", Morning, "07 05"}, // separators in between do not matter
        {"mm/dd hh:mm", Morning, "06/19 07:05"},
        {"h\"x\"mm", Morning, "7x05"}, // quoted text does not break the pair
        {"mm", Morning, "06"},         // no hour before: month
        {"h:nn AMPM", Afternoon, "1:00 nachm."},
        {"h:nn ampm", Morning, "7:05 vorm."},
        {"hh AM/PM", Midnight, "12 AM"},
        {"hh am/pm", Afternoon, "01 pm"}, // written case is kept
        {"h A/P", Afternoon, "1 P"},
        {"h a/p", Morning, "7 a"},
        {"hh", Afternoon, "13"},             // no AM/PM part: 24 hours
        {"hh 'AMPM'", Afternoon, "13 AMPM"}, // quoted: not an AM/PM part
        {"h:nn", Midnight, "0:30"},
        {"AMPM h:nn", Afternoon, "nachm. 1:00"}, // an AM/PM part in front counts too
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatDateTime(c.picture, c.when, f), c.expected);
    }
}

TEST(FormatDateTimeTest, SeparatorsAndLiterals)
{
    LocaleFormats f = LocaleFormats::Default();
    f.TimeSeparator = ".";
    f.DateSeparator = "-";
    // The picture's : and / become the locale's separators; quotes of either kind enclose literal
    // text, an unterminated quote runs to the end, and '' only ends one quoted run and starts the
    // next.
    const std::vector<FormatCase> cases = {
        {"hh:nn", Morning, "07.05"},
        {"dd/mm/yy", Morning, "19-06-24"},
        {"'hh:nn' hh", Morning, "hh:nn 07"},
        {"\"d\"d", Morning, "d19"},
        {"'unterminated", Morning, "unterminated"},
        {"'it''s'", Morning, "its"},
        {"\xc3\xa4 d", Morning, "\xc3\xa4 19"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(FormatDateTime(c.picture, c.when, f), c.expected);
    }
}

// Expansion does not apply again to what a locale picture yields: a short date of ddddd renders as
// nothing, leaving just the bar, and hh tt gives 07 and a space.
TEST(FormatDateTimeTest, PicturesExpandOnlyOneLevelDeep)
{
    LocaleFormats f = LocaleFormats::Default();
    f.ShortDateFormat = "ddddd"; // names itself
    f.LongTimeFormat = "hh tt";
    EXPECT_EQ(FormatDateTime("ddddd|", Morning, f), "|");
    EXPECT_EQ(FormatDateTime("tt", Morning, f), "07 ");
}

TEST(LocalDateTimeTest, DayOfWeekFromTheDate)
{
    struct Case {
        int y, m, d, dow;
    };
    // Weekday counts from 0 for Sunday, so Wednesday is 3; the leap day of 2024 and 1 March 1900
    // check that 1900 has no 29 February.
    const std::vector<Case> cases = {
        {2024, 6, 19, 3},  {2000, 1, 1, 6},   {2024, 2, 29, 4}, {1900, 3, 1, 4},
        {2099, 12, 31, 4}, {2023, 12, 31, 0}, {2001, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.y << '-' << c.m << '-' << c.d);
        EXPECT_EQ(LocalDateTime::Make(c.y, c.m, c.d).Weekday, c.dow);
    }
}

TEST(LocalDateTimeTest, NowIsTheLocalClock)
{
    std::time_t before = std::time(nullptr);
    LocalDateTime now = LocalDateTime::Now();
    std::time_t after = std::time(nullptr);
    std::tm a{};
    std::tm b{};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    // Now must match the clock read just before or just after it to the minute, since a minute may
    // turn between the calls.
    const bool matchesOne =
        (now.Minute == a.tm_min && now.Hour == a.tm_hour && now.Day == a.tm_mday)
        || (now.Minute == b.tm_min && now.Hour == b.tm_hour && now.Day == b.tm_mday);
    EXPECT_TRUE(matchesOne);
    EXPECT_EQ(now.Year, b.tm_year + 1900);
    EXPECT_EQ(now.Weekday, LocalDateTime::Make(now.Year, now.Month, now.Day).Weekday);
    EXPECT_GE(now.Millisecond, 0);
    EXPECT_LE(now.Millisecond, 999);
}

} // namespace
} // namespace zentrik::platform
