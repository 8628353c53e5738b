/*
 * Checks how settings text becomes numbers: IniFile::ReadInteger takes signed decimal or a
 * 0x-prefixed hexadecimal, ignoring blanks and enclosing quotes, and gives back the caller's
 * default for any other text or a missing key. ReadBool goes through the same integer rule and
 * treats any non-zero result as true. Each case writes a one-key file into a fresh temporary
 * folder and reads it back. A last test calls ParseProfileInteger directly, to check both its
 * success flag and what it does to its output.
 */
#include "platform/profile/profile.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zentrik::platform;
using zentrik::testing::TempFolder;
using zentrik::testing::WriteBytes;

namespace {

struct IntegerCase {
    const char* stored;       // nullptr: key missing
    std::optional<int> value; // nullopt: the default comes back
};

class ProfileInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ProfileInteger, ReadsDecimalAndTheHexRule)
{
    const IntegerCase& c = GetParam();
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    // A null stored text still writes the [Main] header, so the missing case is a missing key in
    // an existing section, not a missing file.
    WriteBytes(file, c.stored ? std::string("[Main]\nOpacity=") + c.stored + "\n" : "[Main]\n");
    IniFile ini(file);
    // Each case is read with two defaults, so a wrong default can't pass by chance. For "abc" the
    // expectation is -77, then 4242; a reader that always returned one fixed number would fail at
    // least one of them.
    for (int fallback : {-77, 4242})
        EXPECT_EQ(ini.ReadInteger("Main", "Opacity", fallback), c.value.value_or(fallback))
            << "stored: " << (c.stored ? c.stored : "(missing)");
}

// Hex is read as 32 bits, so 0xFFFFFFFF gives -1, while decimal 2147483648 is out of range and
// refused. Hex needing more than 32 bits is refused too.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ProfileInteger,
    ::testing::Values(IntegerCase{"120", 120}, IntegerCase{"-5", -5}, IntegerCase{"+7", 7},
                      IntegerCase{"007", 7},
                      IntegerCase{"  12  ", 12}, // blanks are not part of the value
                      IntegerCase{"\"15\"", 15}, // nor are enclosing quotes
                      IntegerCase{"0x1F", 31}, IntegerCase{"0X1f", 31}, IntegerCase{"0x0", 0},
                      IntegerCase{"0xFFFFFFFF", -1}, // 32 bits, two's complement
                      IntegerCase{"0x7FFFFFFF", 2147483647}, IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"-2147483648", -2147483647 - 1},
                      IntegerCase{"0x", std::nullopt}, // the rule needs more than two characters
                      IntegerCase{"0x100000000", std::nullopt}, IntegerCase{"0x1G", std::nullopt},
                      IntegerCase{"0x-1", std::nullopt}, IntegerCase{"2147483648", std::nullopt},
                      IntegerCase{"abc", std::nullopt}, IntegerCase{"12abc", std::nullopt},
                      IntegerCase{"1.5", std::nullopt}, IntegerCase{"1 2", std::nullopt},
                      IntegerCase{"-", std::nullopt}, IntegerCase{"+-3", std::nullopt},
                      IntegerCase{"", std::nullopt}, // present but empty is not a number
                      IntegerCase{nullptr, std::nullopt}));

struct BoolCase {
    const char* stored;
    std::optional<bool> value; // nullopt: the default comes back
};

class ProfileBoolean : public ::testing::TestWithParam<BoolCase> {};

TEST_P(ProfileBoolean, NonZeroIntegerIsTrue)
{
    const BoolCase& c = GetParam();
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WriteBytes(file, c.stored ? std::string("[Main]\nSec=") + c.stored + "\n" : "[Main]\n");
    IniFile ini(file);
    for (bool fallback : {false, true})
        EXPECT_EQ(ini.ReadBool("Main", "Sec", fallback), c.value.value_or(fallback))
            << "stored: " << (c.stored ? c.stored : "(missing)");
}

// Only the integer rule is used here, so 0x10 is true and words such as "yes" or "true" give the
// default.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ProfileBoolean,
    ::testing::Values(BoolCase{"1", true}, BoolCase{"0", false}, BoolCase{"-1", true},
                      BoolCase{"2", true}, BoolCase{"0x10", true}, BoolCase{"0x0", false},
                      BoolCase{"yes", std::nullopt}, BoolCase{"true", std::nullopt},
                      BoolCase{"", std::nullopt}, BoolCase{nullptr, std::nullopt}));

TEST(ProfileIntegerRule, ParseReportsWhetherTheTextIsAnInteger)
{
    int out = 99;
    EXPECT_TRUE(ParseProfileInteger("0x1F", out));
    EXPECT_EQ(out, 31);
    // Resetting to 99 before the failing parse shows whether the output was left untouched.
    out = 99;
    EXPECT_FALSE(ParseProfileInteger("0x", out));
    EXPECT_EQ(out, 99) << "a failed parse leaves the output alone";
}

} // namespace
