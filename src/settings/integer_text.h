// Integers typed or passed as text - the clock's opacity box, the panel's header commands - read
// by one rule and refused with one message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentrik::settings {

// A decimal integer within int, with at most one sign ("-" or "+") and nothing around it;
// nothing otherwise.
std::optional<int> ParseInteger(std::string_view text);

// The message for a text that is no integer: "'abc' is not a valid integer value".
std::string InvalidIntegerMessage(std::string_view text);

} // namespace zentrik::settings
