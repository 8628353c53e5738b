// Small text helpers for reading SVG attributes: blanks trimmed, and "style" declarations.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace zentrik::movie {

inline std::string Trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

// Calls visit(declaration) for each ";"-separated declaration of a style attribute, blank ones
// included, until visit returns false; returns false when it stopped early.
template <typename Visit>
bool ForEachStyleDeclaration(std::string_view style, Visit&& visit)
{
    size_t start = 0;
    while (start < style.size()) {
        size_t end = style.find(';', start);
        if (end == std::string_view::npos)
            end = style.size();
        if (!visit(style.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace zentrik::movie
