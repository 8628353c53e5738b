// The pickers' time format built by the activation's rules, replace-all, the Windows pictures in
// Qt's terms, and the settings file's time and date texts.
#include "panel/core/time_format.h"

#include <gtest/gtest.h>

namespace zentrik::panel {
namespace {

TEST(ReplaceAll, LeftToRightWithoutOverlapAndWithRegardToCase)
{
    struct Case {
        const char *text, *pattern, *replacement, *expected;
    };
    // Matches are found left to right, never overlap, and a replacement is not searched again:
    // "aaa" with "aa" to "b" gives "ba", and "ssss" with "ss" to "s" gives "ss". Case counts, so
    // "SS" stays, and an empty pattern changes nothing.
    const Case cases[] = {
        {"HH:mm:ss", "ss", "", "HH:mm:"},   {"aaa", "aa", "b", "ba"},   {"ssss", "ss", "s", "ss"},
        {"HH:mm:SS", "ss", "", "HH:mm:SS"}, {"h:mm", "x", "y", "h:mm"}, {"h:mm", "", "y", "h:mm"},
        {"h h h", "h", "H", "H H H"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.expected)
            << c.text << " / " << c.pattern;
}

TEST(PickerTimeFormat, TheActivationsRules)
{
    struct Case {
        std::optional<std::string> sTimeFormat;
        const char* shortTimeFormat;
        const char* expected;
    };
    // When sTimeFormat is given the short format plays no part: "H.mm" comes back unchanged beside
    // "hh:mm".
    const Case cases[] = {
        // The user's own format: only the seconds go, the separator before them stays.
        {"HH:mm:ss", "hh:mm", "HH:mm:"},
        {"h:mm:ss tt", "h:mm AMPM", "h:mm: tt"},
        {"H.mm", "hh:mm", "H.mm"},
        // Without it, a 12-hour short format keeps its h and gets "tt" ...
        {std::nullopt, "h:mm AMPM", "h:mm tt"},
        {std::nullopt, "h:mm:ss AMPM", "h:mm: tt"},
        {std::nullopt, "AMPM h:mm", "tt h:mm"},
        // ... and a 24-hour one has every h made H.
        {std::nullopt, "hh:mm", "HH:mm"},
        {std::nullopt, "h:mm", "H:mm"},
        {std::nullopt, "hh:mm:ss", "HH:mm:"},
    };
    // Both rules can apply to one format: "hh:mm:ss" loses its seconds and then has each h made H,
    // giving "HH:mm:", while "h:mm:ss AMPM" loses its seconds and has AMPM turned into tt.
    for (const Case& c : cases)
        EXPECT_EQ(PickerTimeFormat(c.sTimeFormat, c.shortTimeFormat), c.expected)
            << c.sTimeFormat.value_or("(none)") << " / " << c.shortTimeFormat;
}

TEST(QtPictures, FieldsMapAndLiteralsStayLiteral)
{
    // Windows' tt becomes Qt's AP. Any run of text that is not a field is wrapped in quotes
    // together with the spaces around it, so "HH 'Uhr' mm" becomes "HH' Uhr 'mm", while an already
    // quoted letter such as 'h' stays as it was.
    EXPECT_EQ(QtTimeFormat("HH:mm:"), "HH:mm:");
    EXPECT_EQ(QtTimeFormat("h:mm: tt"), "h:mm: AP");
    EXPECT_EQ(QtTimeFormat("tt h:mm"), "AP h:mm");
    EXPECT_EQ(QtTimeFormat("H'h'mm"), "H'h'mm");
    EXPECT_EQ(QtTimeFormat("HH.mm"), "HH.mm");
    EXPECT_EQ(QtTimeFormat("HH 'Uhr' mm"), "HH' Uhr 'mm");
    EXPECT_EQ(QtTimeFormat("HH:mm o"), "HH:mm' o'") << "a stray letter is no field";
    EXPECT_EQ(QtDateFormat("dd.MM.yyyy"), "dd.MM.yyyy");
    EXPECT_EQ(QtDateFormat("M/d/yy"), "M/d/yy");
    EXPECT_EQ(QtDateFormat("yyyy-MM-dd"), "yyyy-MM-dd");
    // A lone y is widened to yy; the other date pictures pass through unchanged.
    EXPECT_EQ(QtDateFormat("d/M/y"), "d/M/yy");
}

TEST(TimeOfDay, ReadWithTheLocalesFormatAndWrittenAsHhMm)
{
    const platform::LocaleFormats c = platform::LocaleFormats::Default();
    // Seconds are accepted and dropped, the designator is matched without regard to case, and 12
    // AM maps to hour 0 while 12 PM stays 12.
    EXPECT_EQ(ParseTimeOfDay("07:00", c), (TimeOfDay{7, 0}));
    EXPECT_EQ(ParseTimeOfDay("7:00", c), (TimeOfDay{7, 0})) << "a one-digit hour reads";
    EXPECT_EQ(ParseTimeOfDay("13:45:10", c), (TimeOfDay{13, 45}));
    EXPECT_EQ(ParseTimeOfDay("1:05 PM", c), (TimeOfDay{13, 5}));
    EXPECT_EQ(ParseTimeOfDay("12:00 am", c), (TimeOfDay{0, 0}));
    EXPECT_EQ(ParseTimeOfDay("12:30 PM", c), (TimeOfDay{12, 30}));
    // Refused are an empty text, hour 24, a lone hour, minute 60, an hour above 12 together with a
    // designator, letters, and trailing words.
    for (const char* bad : {"", "24:00", "7", "07:60", "13:00 PM", "abc", "07:00 later"})
        EXPECT_FALSE(ParseTimeOfDay(bad, c).has_value()) << bad;

    platform::LocaleFormats dotted = c;
    dotted.TimeSeparator = ".";
    EXPECT_EQ(ParseTimeOfDay("07.30", dotted), (TimeOfDay{7, 30}));
    // A locale with another separator still reads the colon the settings file writes;
    // FormatTimeOfDay pads both fields to two digits and joins them with the locale's separator.
    EXPECT_EQ(ParseTimeOfDay("07:30", dotted), (TimeOfDay{7, 30})) << "the file's own colon";
    EXPECT_EQ(FormatTimeOfDay({7, 5}, c), "07:05");
    EXPECT_EQ(FormatTimeOfDay({23, 0}, dotted), "23.00");
}

TEST(DateString, MonthDayYear)
{
    // The text is month, day and two-digit year, read as 2000 plus the year; 022924 is valid
    // because 2024 is a leap year, while 023024 is no date.
    EXPECT_EQ(ParseDateString("061924"), (CalendarDate{2024, 6, 19}));
    EXPECT_EQ(ParseDateString("022924"), (CalendarDate{2024, 2, 29}));
    // Besides impossible dates, anything that is not exactly six digits is refused.
    for (const char* bad : {"", "02302", "023024", "130124", "0619245", "06-924", "ab1924"})
        EXPECT_FALSE(ParseDateString(bad).has_value()) << bad;
    EXPECT_EQ(FormatDateString({2024, 6, 19}), "061924");
    // Writing pads month and day to two digits and keeps only the last two digits of the year:
    // 2005-10-28 becomes 102805.
    EXPECT_EQ(FormatDateString({2005, 10, 28}), "102805");
}

} // namespace
} // namespace zentrik::panel
