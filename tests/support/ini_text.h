// Reads the settings file's text the way the tests check it: a key's value exactly as the file
// holds it, and the keys in file order. Deliberately not the product's profile reader, so a
// fault in reading cannot cancel out the same fault in writing.
#pragma once

#include <cctype>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zentrik::testing {

namespace ini_detail {

inline std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Calls `entry(section, key, value)` for every "key=value" line, sections as written.
template <typename Entry>
void ForEachEntry(const std::string& text, Entry entry)
{
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line.front() == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            entry(section, line.substr(0, eq), line.substr(eq + 1));
    }
}

} // namespace ini_detail

// The first value of `key` in `section` (both in any case); nothing when absent.
inline std::optional<std::string> IniValue(const std::string& text, const std::string& section,
                                           const std::string& key)
{
    std::optional<std::string> found;
    const std::string wantSection = ini_detail::Lower(section), wantKey = ini_detail::Lower(key);
    ini_detail::ForEachEntry(
        text, [&](const std::string& s, const std::string& k, const std::string& v) {
            if (!found && ini_detail::Lower(s) == wantSection && ini_detail::Lower(k) == wantKey)
                found = v;
        });
    return found;
}

// Every key as "section/key", in file order and as spelled there.
inline std::vector<std::string> IniKeys(const std::string& text)
{
    std::vector<std::string> keys;
    ini_detail::ForEachEntry(text, [&](const std::string& s, const std::string& k,
                                       const std::string&) { keys.push_back(s + "/" + k); });
    return keys;
}

} // namespace zentrik::testing
