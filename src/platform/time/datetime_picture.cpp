/*
 * Checks, ignoring case, whether a picture holds a word at a position; a position past the end
 * gives false before substr, which would throw there.
 */
#include "platform/time/datetime_picture_p.h"

#include "platform/posix/text.h"

namespace zentrik::platform::picture {

bool SameTextPrefix(std::string_view text, std::size_t at, std::string_view word)
{
    return at <= text.size() && StartsWithNoCase(text.substr(at), word);
}

} // namespace zentrik::platform::picture
