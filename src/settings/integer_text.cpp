/*
 * Parses a decimal int after dropping one leading '+', which from_chars does not accept, and
 * builds the refusal message for text that is not a valid integer.
 */
#include "settings/integer_text.h"

#include <charconv>

namespace zentrik::settings {

std::optional<int> ParseInteger(std::string_view text)
{
    // from_chars takes a '-' but no '+', and no blanks.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    // Rejects "+" alone and "+-5", which from_chars would otherwise read as -5 once the '+' is
    // gone.
    if (text.empty() || (plus && text.front() == '-'))
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An out-of-range value fails through ec. Trailing text such as "12a" or "12 " leaves end
    // short of the text's end.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string InvalidIntegerMessage(std::string_view text)
{
    return "'" + std::string(text) + "' is not a valid integer value";
}

} // namespace zentrik::settings
