/*
 * Splits a profile file's bytes into classified lines once, in the Profile constructor, keeping
 * only offsets into its own copy of the bytes. Name and RawValue turn those offsets into views
 * that live as long as the Profile. Every lookup goes through Locate, which finds the first
 * matching section and the first matching key inside it. Find, FindStored, Holds and ReadsAs
 * differ only in how they treat the raw value found. WithValue builds a whole new file text from
 * the stored bytes plus one edited or inserted line, and leaves the Profile itself unchanged.
 */
#include "platform/profile/profile_format_p.h"

#include "platform/posix/text.h"
#include "platform/profile/profile.h"

#include <algorithm>

namespace zentrik::platform::profile_detail {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What Locate finds: pointers into the Profile's lines, null when the section or key is missing;
// they are valid only while that Profile lives.
struct Located {
    const Line* section = nullptr;
    const Line* key = nullptr;
    const Line* lastKey = nullptr; // last key line of the section
};

} // namespace

bool IsProfileBlank(char c) noexcept
{
    // 0x1A is the old end-of-file mark, which the Windows reader also treats as a blank.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

// CR and LF are not in the blank set, so they are never trimmed; names and values cannot hold them
// anyway, since each line's End stops before its line end.
std::string_view TrimBlanks(std::string_view text) noexcept
{
    while (!text.empty() && IsProfileBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsProfileBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The NUL cut comes first, so a break after the NUL never reaches the output: "a\0b\nc" gives "a".
std::string SanitiseForLine(std::string_view text)
{
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    return LineBreaksToBlanks(text);
}

std::string LineBreaksToBlanks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // A CRLF pair is consumed as one break, so "a\r\nb" gives "a b", while "a\n\rb" is two
            // breaks and gives two blanks.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string_view Unquote(std::string_view text) noexcept
{
    // Both ends must hold the same quote character and the text needs at least two bytes, so a
    // lone `"` or `"x'` comes back unchanged.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'')
        && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

std::string QuoteForReading(std::string_view value)
{
    // Unquote only shortens a text it would strip, so equal sizes mean a read already returns the
    // value as it is; otherwise `'x'` is stored as `"'x'"`, which Unquote turns back into `'x'`.
    if (Unquote(value).size() == value.size())
        return std::string(value);
    std::string out;
    out.reserve(value.size() + 2);
    out.push_back('"');
    out.append(value);
    out.push_back('"');
    return out;
}

std::string_view CutToLimit(std::string_view text, std::size_t limit) noexcept
{
    if (text.size() <= limit)
        return text;
    // text[limit] exists because the size exceeds limit; for "aé" (3 bytes) and limit 2, text[2]
    // is the second byte of é, so cut falls to 1 and "a" is returned.
    std::size_t cut = limit;
    // Back off over continuation bytes so a multi-byte character is never split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

Profile::Profile(std::string bytes) : bytes_(std::move(bytes))
{
    std::string_view all = bytes_;
    // Offsets stay relative to the full byte string; the mark is only skipped as the start of the
    // first line, so it never becomes part of a name.
    if (all.starts_with(kByteOrderMark))
        bodyBegin_ = kByteOrderMark.size();

    bool newlineSeen = false;
    std::size_t pos = bodyBegin_;
    // Line ends are found with one search per kind (memchr underneath); the next CR is kept, so
    // a file of LF lines is searched for CR once, not at every line.
    std::size_t nextCr = all.find('\r', pos);
    while (pos < all.size()) {
        Line line;
        line.Begin = pos;
        // A CR lying before pos was the first half of a CRLF that was already consumed, so the
        // next CR is searched afresh from pos.
        if (nextCr != std::string_view::npos && nextCr < pos)
            nextCr = all.find('\r', pos);
        // Each search gives npos when nothing is found, and npos is the largest size_t, so min
        // picks the nearer break of either kind.
        const std::size_t stop = std::min(all.find('\n', pos), nextCr);
        if (stop == std::string_view::npos) {
            line.End = line.Next = all.size();
        } else {
            line.End = stop;
            // CRLF counts as one line end of two bytes; a lone CR or LF is one byte.
            line.Next = (all[stop] == '\r' && stop + 1 < all.size() && all[stop + 1] == '\n')
                            ? stop + 2
                            : stop + 1;
            if (!newlineSeen) {
                // The first line end of any kind ("\r\n", "\r" or "\n") becomes the one that every
                // inserted line uses.
                newline_ = std::string(all.substr(stop, line.Next - stop));
                newlineSeen = true;
            }
        }

        std::size_t p = line.Begin;
        while (p < line.End && IsProfileBlank(all[p]))
            ++p;
        if (p == line.End) {
            line.Kind = LineKind::Blank;
        } else if (all[p] == ';') {
            line.Kind = LineKind::Comment;
        } else {
            std::string_view content = all.substr(p, line.End - p);
            // rfind takes the last ']', so "[a]b] x" names the section "a]b" and ignores the text
            // after it; a '[' line without ']' falls through to the key test.
            std::size_t close = content[0] == '[' ? content.rfind(']') : std::string_view::npos;
            std::size_t equals = content.find('=');
            auto setName = [&](std::size_t from, std::size_t to) {
                std::string_view n = TrimBlanks(all.substr(from, to - from));
                line.NameBegin = static_cast<std::size_t>(n.data() - all.data());
                line.NameEnd = line.NameBegin + n.size();
            };
            // close > 0 needs a ']' after the opening '[', so "[]" is a section with an empty
            // name.
            if (close != std::string_view::npos && close > 0) {
                line.Kind = LineKind::Section;
                setName(p + 1, p + close);
            } else if (equals != std::string_view::npos) {
                line.Kind = LineKind::Key;
                setName(p, p + equals);
                std::string_view v =
                    TrimBlanks(all.substr(p + equals + 1, line.End - p - equals - 1));
                // An empty value is placed at End, so RawValue gives an empty view that still lies
                // within the line.
                line.ValueBegin =
                    v.empty() ? line.End : static_cast<std::size_t>(v.data() - all.data());
                line.ValueEnd = line.ValueBegin + v.size();
            } else {
                line.Kind = LineKind::Other;
            }
        }
        lines_.push_back(line);
        pos = line.Next;
    }
}

std::string_view Profile::Name(const Line& line) const
{
    return std::string_view(bytes_).substr(line.NameBegin, line.NameEnd - line.NameBegin);
}

std::string_view Profile::RawValue(const Line& line) const
{
    return std::string_view(bytes_).substr(line.ValueBegin, line.ValueEnd - line.ValueBegin);
}

namespace {

Located Locate(const Profile& profile, std::string_view section, std::string_view key)
{
    // The caller's names are trimmed the same way the stored names were, so " Main " matches
    // "[Main]".
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    Located found;
    for (const Line& line : profile.Lines()) {
        if (line.Kind == LineKind::Section) {
            // Only the first section of a name counts; a later duplicate is never reached.
            if (found.section != nullptr)
                break;
            if (EqualsNoCase(profile.Name(line), section))
                found.section = &line;
        } else if (line.Kind == LineKind::Key && found.section != nullptr) {
            // lastKey follows every key of the matched section, duplicates included, while key
            // keeps only the first match; a later duplicate is never read, but a new key still
            // goes after it.
            found.lastKey = &line;
            if (found.key == nullptr && EqualsNoCase(profile.Name(line), key))
                found.key = &line;
        }
    }
    return found;
}

} // namespace

std::optional<std::string> Profile::Find(std::string_view section, std::string_view key) const
{
    Located found = Locate(*this, section, key);
    if (found.key == nullptr)
        return std::nullopt;
    // The quotes come off before the byte limit is applied, so the limit counts only the value
    // inside them.
    return std::string(CutToLimit(Unquote(RawValue(*found.key)), kMaxProfileValue));
}

std::optional<std::string> Profile::FindStored(std::string_view section, std::string_view key) const
{
    Located found = Locate(*this, section, key);
    if (found.key == nullptr)
        return std::nullopt;
    return std::string(RawValue(*found.key));
}

bool Profile::Holds(std::string_view section, std::string_view key, std::string_view text) const
{
    const Located found = Locate(*this, section, key);
    return found.key != nullptr && RawValue(*found.key) == text;
}

bool Profile::ReadsAs(std::string_view section, std::string_view key, std::string_view value) const
{
    const Located found = Locate(*this, section, key);
    // Unlike Holds, the quotes are stripped first, so a stored `"x"` reads as x here but does not
    // hold x.
    return found.key != nullptr && Unquote(RawValue(*found.key)) == value;
}

std::string Profile::WithValue(std::string_view section, std::string_view key,
                               std::string_view value) const
{
    section = TrimBlanks(section);
    key = TrimBlanks(key);
    std::string_view all = bytes_;
    Located found = Locate(*this, section, key);
    std::string out;
    out.reserve(bytes_.size() + section.size() + key.size() + value.size() + 8);

    // A key that already holds exactly this value keeps its line as it is, blanks and all.
    if (found.key != nullptr && RawValue(*found.key) == value)
        return bytes_;
    if (found.key != nullptr) {
        // The line is rewritten in its plain form; the file's spelling of the name stays.
        out.append(all.substr(0, found.key->Begin));
        out.append(Name(*found.key));
        out.push_back('=');
        out.append(value);
        // Appending from End keeps the line's own line end and everything after it, while the old
        // leading blanks and the blanks around '=' are dropped: "  Color = red\r\n" becomes
        // "Color=blue\r\n".
        out.append(all.substr(found.key->End));
        return out;
    }

    if (found.section != nullptr) {
        // A new key goes right after the section's last key, ahead of any blank lines and
        // comments that separate it from the next section.
        const Line& anchor = found.lastKey != nullptr ? *found.lastKey : *found.section;
        out.append(all.substr(0, anchor.Next));
        // Next equals End only for a last line with no line end; one is added first so the new key
        // does not join that line.
        if (anchor.Next == anchor.End)
            out.append(newline_);
        out.append(key);
        out.push_back('=');
        out.append(value);
        out.append(newline_);
        out.append(all.substr(anchor.Next));
        return out;
    }

    // A new section is added at the end of the file, directly after its last line.
    out.append(all);
    // Same case for the file's last line: "[A]\nx=1" without a final break gets newline_ appended
    // before "[B]".
    if (!lines_.empty() && lines_.back().Next == lines_.back().End)
        out.append(newline_);
    out.push_back('[');
    out.append(section);
    out.push_back(']');
    out.append(newline_);
    out.append(key);
    out.push_back('=');
    out.append(value);
    out.append(newline_);
    return out;
}

} // namespace zentrik::platform::profile_detail
