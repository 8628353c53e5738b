/*
 * Checks the text helpers: comparison that ignores case only for ASCII letters, prefix and suffix
 * tests built on it, and recognition of a program name ending in the Windows executable suffix.
 */
#include "platform/paths.h"
#include "platform/posix/text.h"

#include <gtest/gtest.h>

namespace zentrik::platform {
namespace {

TEST(Text, AsciiLettersCompareWithoutCaseAndNothingElseDoes)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Vantor=Ksn12", "VANTOR=ksn12", true},
        {"open", "OPEN", true},
        {"", "", true},
        {"a", "", false},
        {"[", "{", false}, // one bit apart, but no letters
        {"@", "`", false},
        {"\xc4", "\xe4", false}, // Ä and ä in Latin-1
        {"abc", "abd", false},
    };
    // Streaming both strings names the failing case in the message.
    for (const Case& c : cases)
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_TRUE(StartsWithNoCase("hh:NN", "HH"));
    EXPECT_FALSE(StartsWithNoCase("h", "hh"));
    EXPECT_TRUE(EndsWithNoCase("Clock1.KSN", ".ksn"));
    // A text shorter than the suffix cannot end with it.
    EXPECT_FALSE(EndsWithNoCase("ksn", ".ksn"));
}

TEST(Text, ProgramNamesWithTheWindowsSuffix)
{
    EXPECT_TRUE(HasExeSuffix("Dialdeck.exe"));
    EXPECT_TRUE(HasExeSuffix("Chimer.EXE"));
    EXPECT_FALSE(HasExeSuffix(".exe")) << "a suffix alone names no program";
    EXPECT_FALSE(HasExeSuffix("Dialdeck"));
    // The suffix must end the name; finding it in the middle is not enough.
    EXPECT_FALSE(HasExeSuffix("notes.exe.txt"));
}

} // namespace
} // namespace zentrik::platform
