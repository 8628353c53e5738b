#include "clock/skin_path.h"

#include "platform/posix/text.h"

namespace zentrik::clock {
namespace {

// Both separators count: the settings file may carry paths written on either kind of system.
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

std::size_t LastSeparator(std::string_view path)
{
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i - 1;
    return std::string_view::npos;
}

} // namespace

bool IsSkinPath(std::string_view path)
{
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::size_t sep = LastSeparator(path);
    if (sep != std::string_view::npos && sep > dot)
        return false;
    return platform::EqualsNoCase(path.substr(dot), ".ksn");
}

std::string SkinBase(std::string_view path)
{
    std::size_t sep = LastSeparator(path);
    std::string_view folder;
    if (sep != std::string_view::npos) {
        std::size_t keep = sep + 1; // up to and including the separator
        // Drop the separator unless it is the root's ("/", "C:\").
        if (sep > 0 && !IsSeparator(path[sep - 1]) && path[sep - 1] != ':')
            keep = sep;
        folder = path.substr(0, keep);
    } else if (std::size_t colon = path.rfind(':'); colon != std::string_view::npos) {
        folder = path.substr(0, colon + 1);
    }
    return "file://" + std::string(folder);
}

} // namespace zentrik::clock
