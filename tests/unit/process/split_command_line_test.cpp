#include "platform/process/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentrik::platform {
namespace {

struct SplitCase {
    std::string line;
    std::vector<std::string> args;
};

TEST(SplitCommandLineTest, WindowsQuotingRules)
{
    const std::vector<SplitCase> cases = {
        {"", {}},
        {"prog", {"prog"}},
        {"prog a b", {"prog", "a", "b"}},
        {"prog \t a\t\tb  ", {"prog", "a", "b"}},
        {"\"abc\" d e", {"abc", "d", "e"}},
        // The program name takes no escapes and ends at its closing quote.
        {"\"C:\\Program Files\\x.exe\" /a", {"C:\\Program Files\\x.exe", "/a"}},
        {"a\\\\\\b d\"e f\"g h", {"a\\\\\\b", "de fg", "h"}},
        {"\"pro\"g a", {"pro", "g", "a"}},
        {"\"unterminated name", {"unterminated name"}},
        {" prog a", {"", "prog", "a"}},
        // Backslashes before a quote: 2n -> n and a quote that toggles, 2n+1 -> n and a quote.
        {"p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
        {"p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
        {"p a\\b c\\\\d", {"p", "a\\b", "c\\\\d"}},
        {"p a\\\\", {"p", "a\\\\"}},
        {"p \"a b\\\"c\"", {"p", "a b\"c"}},
        {"p \\\"a", {"p", "\"a"}},
        // Quotes: empty arguments, doubled quotes, runs of quotes.
        {"p \"\"", {"p", ""}},
        {"p \"\" \"\"", {"p", "", ""}},
        {"p \"a\"\" b\"", {"p", "a\"", "b"}},
        {"p \"\"\"a\"\"\"", {"p", "\"a\""}},
        {"p \"\"\"\"", {"p", "\""}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p \"open to the end", {"p", "open to the end"}},
        {"p /dir/My Docs/a.pdf", {"p", "/dir/My", "Docs/a.pdf"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.args);
    }
}

} // namespace
} // namespace zentrik::platform
