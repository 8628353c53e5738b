// The profile file as text: how its lines are classified, how a key is found, and the one-key
// edit a write makes. Pure functions on bytes; the file handling lives in profile.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrik::platform::profile_detail {

enum class LineKind { Blank, Comment, Section, Key, Other };

struct Line {
    std::size_t Begin = 0; // first byte of the line
    std::size_t End = 0;   // one past its last byte, before the line end
    std::size_t Next = 0;  // one past its line end (== end for a last line without one)
    LineKind Kind = LineKind::Blank;
    // Section: the name inside the brackets, trimmed. Key: the name before "=", trimmed.
    std::size_t NameBegin = 0, NameEnd = 0;
    // Key: the value after "=", trimmed of blanks (quotes still on).
    std::size_t ValueBegin = 0, ValueEnd = 0;
};

class Profile {
public:
    explicit Profile(std::string bytes);

    const std::string& Bytes() const noexcept { return bytes_; }
    const std::vector<Line>& Lines() const noexcept { return lines_; }
    // The line end a write uses: the file's first one, or "\n" for a file that has none.
    std::string_view Newline() const noexcept { return newline_; }

    std::string_view Name(const Line& line) const;
    std::string_view RawValue(const Line& line) const;

    // The value of the first `key` in the first `section`, as GetPrivateProfileString returns
    // it (blanks and one matching pair of quotes removed, at most kMaxProfileValue bytes);
    // nullopt when the section or key is missing.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

    // The text of the first `key` in the first `section` as the file holds it: between the
    // blanks, quotes and all, never cut; nullopt when the section or key is missing.
    std::optional<std::string> FindStored(std::string_view section, std::string_view key) const;

    // True when the first `key` of the first `section` holds exactly `text` (its text between
    // the blanks, quotes and all): writing it would change nothing.
    bool Holds(std::string_view section, std::string_view key, std::string_view text) const;
    // True when the first `key` of the first `section` reads as exactly `value` (without the
    // limit a read has): writing `value` would change nothing a reader sees.
    bool ReadsAs(std::string_view section, std::string_view key, std::string_view value) const;

    // The file after writing `key`=`value` into `section`. `section`, `key` and `value` must
    // already be sanitised (SanitiseForLine).
    std::string WithValue(std::string_view section, std::string_view key,
                          std::string_view value) const;

private:
    std::string bytes_;
    std::size_t bodyBegin_ = 0; // after a UTF-8 byte-order mark
    std::string newline_ = "\n";
    std::vector<Line> lines_;
};

// Names and values compare and trim the way the Windows profile functions do.
bool IsProfileBlank(char c) noexcept;
std::string_view TrimBlanks(std::string_view text) noexcept;

// A text as it may stand on one line: cut at a NUL (the Windows functions take C strings), and
// every CR, LF and CRLF pair turned into one blank, so outside text can never start a new line.
std::string SanitiseForLine(std::string_view text);
// Every CR, LF and CRLF pair turned into one blank; a NUL stays.
std::string LineBreaksToBlanks(std::string_view text);

// `text` without one pair of matching double or single quotes around it.
std::string_view Unquote(std::string_view text) noexcept;
// The text to store for `value` so that a read (Unquote) gives `value` back: a value in a
// matching pair of quotes goes inside one more pair of double quotes; any other value as it is.
std::string QuoteForReading(std::string_view value);

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view CutToLimit(std::string_view text, std::size_t limit) noexcept;

} // namespace zentrik::platform::profile_detail
