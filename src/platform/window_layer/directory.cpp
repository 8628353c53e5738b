/*
 * Keeps the window directory's entry files: each entry is turned into a line-based text, with
 * tab-separated fields and backslash escapes, and written through a temporary file named after the
 * owner's pid and start time. LiveEntries walks the folder, parses each file name back into pid
 * and start, and deletes the entry, temporary and socket files of owners that are gone. It then
 * reads and parses the entry files of live owners, keeping only those whose contents name the same
 * owner as the file name. SameText compares window texts case-insensitively, one UTF-8 code point
 * at a time.
 */
#include "platform/window_layer/directory_p.h"

#include "platform/paths.h"
#include "platform/posix/posix.h"
#include "platform/posix/text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <locale.h>
#include <stdexcept>
#include <wctype.h>

namespace fs = std::filesystem;

namespace zentrik::platform::directory {
namespace {

// The first line of every entry file; Parse rejects text whose first line differs.
constexpr std::string_view kFileHeader = "zentrik-window-directory 1";
// The last field of a window whose caption changes too often to be kept in the entry.
constexpr std::string_view kChanging = "changing";

// A form of ten controls with captions of the longest text an edit takes fits many times over.
constexpr posix::FileRules kEntryRules{
    .MaxBytes = 1 << 20, .FollowLinks = false, .OwnedBySelf = true};

// Escapes the backslash first in effect, so the other escapes cannot be misread: a caption "a\tb"
// with a real tab becomes "a\\tb", and tabs and newlines never split fields or lines.
std::string Escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Inverse of Escape; a trailing lone backslash or any escape other than \\, \t, \n and \r fails
// the whole text.
std::optional<std::string> Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

// Accepts only a complete decimal number: empty text, trailing characters, a sign or space that
// from_chars refuses, or a value too big for T all give false.
template <typename T>
bool ToNumber(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Always yields at least one field: an empty line gives one empty field, and "a\t\tb" gives "a",
// "", "b".
std::vector<std::string_view> Split(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    for (;;) {
        std::size_t at = line.find(separator, from);
        fields.push_back(line.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos)
            return fields;
        from = at + 1;
    }
}

// "<pid>-<start>", e.g. pid 1234 started at 5678 gives "1234-5678"; LiveEntries splits names at
// the first '-' and '.' to read these back.
std::string Stem(pid_t pid, std::uint64_t start)
{
    return std::to_string(pid) + "-" + std::to_string(start);
}

// One code point from UTF-8; a byte that starts no valid sequence stands for itself, so texts
// that are not UTF-8 still compare byte by byte.
char32_t NextCodePoint(std::string_view text, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    // Lead byte decides the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4,
    // anything else 0.
    int length = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (length <= 1 || i + length > text.size()) {
        ++i;
        // A bad or cut-off lead byte becomes 0xDC00 plus its value, a range Fold leaves as it is,
        // so such bytes only match the same byte.
        return length == 1 ? b0 : 0xDC00 + b0;
    }
    // 0x7F >> length keeps the lead byte's payload bits: for "é" (C3 A9) it is 0xC3 & 0x1F = 3,
    // then (3 << 6) | 0x29 = 0xE9.
    char32_t cp = b0 & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the following byte is decoded afresh on the next
            // call.
            ++i;
            return 0xDC00 + b0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += length;
    return cp;
}

locale_t Utf8Locale()
{
    // Made once and kept for the process; when "C.UTF-8" is missing, the "C" locale is used.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l != static_cast<locale_t>(nullptr)
                   ? l
                   : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

char32_t Fold(char32_t cp)
{
    // ASCII folds without the locale.
    if (cp < 0x80)
        return static_cast<unsigned char>(ToLowerAscii(static_cast<char>(cp)));
    if (cp >= 0xDC00 && cp <= 0xDFFF)
        return cp;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), Utf8Locale()));
}

} // namespace

std::optional<fs::path> Folder()
{
    return RuntimeSubfolder("windows");
}

fs::path EntryPath(const fs::path& folder, pid_t pid, std::uint64_t start)
{
    return folder / (Stem(pid, start) + ".win");
}

fs::path SocketPath(const fs::path& folder, pid_t pid, std::uint64_t start)
{
    return folder / (Stem(pid, start) + ".sock");
}

bool OwnerAlive(pid_t pid, std::uint64_t start)
{
    return start != 0 && posix::ProcessStartTime(pid) == start;
}

std::string Serialize(const Entry& entry)
{
    std::string out(kFileHeader);
    out += "\npid\t" + std::to_string(entry.Pid) + "\nstart\t" + std::to_string(entry.Start) + "\n";
    // A window line looks like "w\t5\t0\tButton\tOK\t1\tchanging"; the check state and the
    // "changing" mark are left out when absent.
    for (const Window& w : entry.Windows)
        out += "w\t" + std::to_string(w.Id) + "\t" + std::to_string(w.Parent) + "\t"
               + Escape(w.ClassName) + "\t" + Escape(w.Caption)
               + (w.Checked ? (*w.Checked ? "\t1" : "\t0") : "")
               + (w.Changing ? "\t" + std::string(kChanging) : "") + "\n";
    return out;
}

std::optional<Entry> Parse(std::string_view text)
{
    std::vector<std::string_view> lines = Split(text, '\n');
    // Header, pid and start lines are required; the empty last line after the final newline is
    // skipped below.
    if (lines.size() < 3 || lines[0] != kFileHeader)
        return std::nullopt;
    Entry entry;
    std::vector<std::string_view> pid = Split(lines[1], '\t');
    std::vector<std::string_view> start = Split(lines[2], '\t');
    if (pid.size() != 2 || pid[0] != "pid" || !ToNumber(pid[1], entry.Pid) || start.size() != 2
        || start[0] != "start" || !ToNumber(start[1], entry.Start))
        return std::nullopt;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        std::vector<std::string_view> f = Split(lines[i], '\t');
        Window w;
        std::optional<std::string> className, caption;
        // Any bad window line fails the whole entry; an Id of 0 is refused.
        if (f.size() < 5 || f[0] != "w" || !ToNumber(f[1], w.Id) || w.Id == 0
            || !ToNumber(f[2], w.Parent) || !(className = Unescape(f[3]))
            || !(caption = Unescape(f[4])))
            return std::nullopt;
        // Then a check box's state and the mark of a changing caption, each optional, in order.
        std::size_t next = 5;
        // A state comes before the mark, so "changing" alone is accepted but "changing\t1" leaves
        // a field over and fails.
        if (next < f.size() && (f[next] == "0" || f[next] == "1"))
            w.Checked = f[next++] == "1";
        if (next < f.size() && f[next] == kChanging) {
            w.Changing = true;
            ++next;
        }
        if (next != f.size())
            return std::nullopt;
        w.ClassName = std::move(*className);
        w.Caption = std::move(*caption);
        entry.Windows.push_back(std::move(w));
    }
    return entry;
}

bool Write(const fs::path& folder, const Entry& entry)
{
    const fs::path target = EntryPath(folder, entry.Pid, entry.Start);
    posix::ReplaceOptions options;
    // The temporary file shares the entry's stem, so Remove and LiveEntries find it by its
    // ".win.tmp" suffix.
    options.TempPath = target.string() + ".tmp";
    options.KeepModeAndOwner = false;
    return !posix::ReplaceFile(target, Serialize(entry), options);
}

void Remove(const fs::path& folder, pid_t pid, std::uint64_t start)
{
    // Failures are ignored: some of these files may never have been made.
    const fs::path entry = EntryPath(folder, pid, start);
    (void)posix::Unlink(entry);
    (void)posix::Unlink(entry.string() + ".tmp");
    (void)posix::Unlink(SocketPath(folder, pid, start));
}

std::vector<Entry> LiveEntries()
{
    std::vector<Entry> entries;
    const std::optional<fs::path> folder = Folder();
    if (!folder)
        return entries;
    std::error_code ec;
    // When the folder cannot be opened, ec is set and the loop sees no files.
    for (const fs::directory_entry& file : fs::directory_iterator(*folder, ec)) {
        const std::string name = file.path().filename().string();
        // The first '.' is taken, so "1234-5678.win.tmp" gives pid 1234, start 5678 and suffix
        // ".win.tmp"; names that do not parse are left alone.
        const std::size_t dash = name.find('-');
        const std::size_t dot = name.find('.');
        pid_t pid = 0;
        std::uint64_t start = 0;
        if (dash == std::string::npos || dot == std::string::npos || dot < dash
            || !ToNumber(std::string_view(name).substr(0, dash), pid)
            || !ToNumber(std::string_view(name).substr(dash + 1, dot - dash - 1), start))
            continue;
        const std::string_view suffix = std::string_view(name).substr(dot);
        // A start of 0 counts as dead too.
        if (!OwnerAlive(pid, start)) {
            // Left behind by a process that crashed or was killed.
            if (suffix == ".win" || suffix == ".win.tmp" || suffix == ".sock")
                (void)posix::Unlink(file.path());
            continue;
        }
        if (suffix != ".win")
            continue;
        // Only our own regular files, read without blocking and within a bound: anything else
        // in the folder was put there by someone we do not trust.
        std::error_code error;
        const std::optional<std::string> text =
            posix::ReadRegularFile(file.path(), kEntryRules, error);
        if (!text)
            continue;
        std::optional<Entry> entry = Parse(*text);
        // An entry whose contents name another owner than its file name is skipped.
        if (entry && entry->Pid == pid && entry->Start == start)
            entries.push_back(std::move(*entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.Pid < b.Pid; });
    return entries;
}

bool SameText(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    // Folding is per code point, so texts of different byte lengths can still match.
    while (i < a.size() && j < b.size())
        if (Fold(NextCodePoint(a, i)) != Fold(NextCodePoint(b, j)))
            return false;
    // Both texts must be used up, so a text never matches a longer one that only starts with it.
    return i == a.size() && j == b.size();
}

} // namespace zentrik::platform::directory
