#include "settings/integer_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

using zentrik::settings::ParseInteger;

namespace {

// The clock's opacity box and the panel's header commands read numbers alike: one sign at most,
// nothing around the digits, nothing beyond int.
TEST(IntegerText, OneSignAndDigitsWithinIntOnly)
{
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"300", 300},
        {"-1", -1},
        {"+20", 20},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"+-5", std::nullopt},
        {"-+5", std::nullopt},
        {"--5", std::nullopt},
        {"++5", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"12a", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInteger(c.text), c.value);
    }
}

} // namespace
