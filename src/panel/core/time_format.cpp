/*
 * Builds the time pickers' display format and turns Windows-style time and date pictures into Qt
 * display formats. ReplaceAll does the substitutions for PickerTimeFormat. QtTimeFormat and
 * QtDateFormat each give Convert a set of field letters and a mapping for a run of one letter.
 * Convert copies everything else as literal text and quotes it where Qt would read letters as
 * fields.
 */
#include "panel/core/time_format.h"

#include "platform/posix/text.h"

#include <cctype>

namespace zentrik::panel {

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement)
{
    // An empty pattern would match at every position without ever moving `from` forward, so the
    // text is returned unchanged.
    if (pattern.empty())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(pattern, from);
        if (at == std::string_view::npos)
            break;
        out.append(text.substr(from, at - from));
        out.append(replacement);
        // The search resumes after the match, so inserted text is never searched again: "ssss"
        // with "ss" replaced by "" gives "".
        from = at + pattern.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string PickerTimeFormat(const std::optional<std::string>& sTimeFormat,
                             std::string_view shortTimeFormat)
{
    if (sTimeFormat)
        return ReplaceAll(*sTimeFormat, "ss", "");
    // For "h:mm:ss AMPM", the swap gives "h:mm:ss tt", which differs, so only "ss" goes: "h:mm:
    // tt". For "h:mm:ss", nothing changes, so the result is "H:mm:".
    const std::string withTt = ReplaceAll(shortTimeFormat, "AMPM", "tt");
    if (withTt != shortTimeFormat)
        return ReplaceAll(withTt, "ss", "");
    return ReplaceAll(ReplaceAll(withTt, "ss", ""), "h", "H");
}

namespace {

bool IsLetter(char c)
{
    // ASCII letters only; any other byte counts as a non-letter.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Walks a Windows picture: runs of a field letter go to `field`, quoted text and other
// characters are copied as literals (letters quoted, since Qt would read them as fields).
template <typename Field>
std::string Convert(std::string_view picture, std::string_view fieldLetters, Field field)
{
    std::string out;
    std::string literal;
    // Literal pieces collect until a field or the end follows, so neighbouring quoted and bare
    // pieces come out as one literal.
    auto flush = [&] {
        if (literal.empty())
            return;
        // A run with no letters or quotes (":", " ", ".") goes out bare. Otherwise the whole run
        // is quoted and each quote doubled, so "at" becomes "'at'".
        bool needsQuotes = false;
        for (char c : literal)
            needsQuotes = needsQuotes || IsLetter(c) || c == '\'';
        if (!needsQuotes) {
            out += literal;
        } else {
            out += '\'';
            for (char c : literal)
                out += c == '\'' ? std::string("''") : std::string(1, c);
            out += '\'';
        }
        literal.clear();
    };
    for (std::size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            const std::size_t end = picture.find('\'', i + 1);
            const std::size_t stop = end == std::string_view::npos ? picture.size() : end;
            // An empty quoted pair adds one quote character. An unclosed quote takes the rest of
            // the picture as literal.
            if (stop == i + 1 && end != std::string_view::npos)
                literal += '\''; // '' is a quote
            else
                literal.append(picture.substr(i + 1, stop - i - 1));
            i = end == std::string_view::npos ? picture.size() : end + 1;
            continue;
        }
        if (fieldLetters.find(c) != std::string_view::npos) {
            // A run of the same letter is measured whole: "MMMMM" is one run of five.
            std::size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
            std::string converted = field(c, run);
            // A field that maps to nothing, such as the era, leaves the pending literal unflushed,
            // so the text around it merges into one literal.
            if (!converted.empty()) {
                flush();
                out += converted;
            }
            i += run;
            continue;
        }
        literal += c;
        ++i;
    }
    flush();
    return out;
}

} // namespace

std::string QtTimeFormat(std::string_view windowsPicture)
{
    return Convert(windowsPicture, "hHmst", [](char c, std::size_t run) -> std::string {
        // Runs longer than two are clipped to two letters, and any run of 't' becomes "AP": "h:mm
        // tt" gives "h:mm AP".
        const std::size_t n = run >= 2 ? 2 : 1;
        switch (c) {
        case 'h': return std::string(n, 'h');
        case 'H': return std::string(n, 'H');
        case 'm': return std::string(n, 'm');
        case 's': return std::string(n, 's');
        case 't': return "AP";
        }
        return {};
    });
}

std::string QtDateFormat(std::string_view windowsPicture)
{
    return Convert(windowsPicture, "dMyg", [](char c, std::size_t run) -> std::string {
        switch (c) {
        // Day and month runs are clipped at four letters; a year of one or two letters becomes
        // "yy", and three or more becomes "yyyy".
        case 'd': return std::string(run > 4 ? 4 : run, 'd');
        case 'M': return std::string(run > 4 ? 4 : run, 'M');
        case 'y': return run <= 2 ? std::string("yy") : std::string("yyyy");
        case 'g': return {}; // the era has no Qt field and no use in the pickers
        }
        return {};
    });
}

} // namespace zentrik::panel
