/*
 * Holds the session's string atoms as entries of atom value, reference count, optional owning
 * process and name, and converts them to and from text. The text is a fixed header line, then one
 * line per entry: the atom in uppercase hexadecimal, the decimal count, the owner as "-" or
 * pid.start, and the escaped name, with fields split by single spaces. Parse accepts a text only
 * if every line is well formed and no atom or name repeats; otherwise it leaves the table empty.
 * entries_ is kept sorted by atom, and Add relies on that order to give out the lowest free value.
 */
#include "platform/session/atoms_table_p.h"

#include "platform/posix/text.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace zentrik::platform {
namespace {

constexpr std::string_view Header = "zentrik-atoms 1\n";
// Add stops raising a count at this cap, and Parse rejects any larger count.
constexpr unsigned MaxReferences = 0xFFFFFFu;

// Names are uppercased so that names differing only in case share one key in Parse's duplicate
// check.
std::string FoldedKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = ToUpperAscii(c);
    return key;
}

// One entry per line; a name may hold any byte, so line breaks, '%' and other control bytes are
// written as %XX and can never split an entry.
std::string Escape(std::string_view name)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        // Spaces are written as they are, because Parse takes everything after the third space as
        // the name: "%" becomes "%25" and LF becomes "%0A", but "a b" stays.
        if (c < 0x20 || c == 0x7F || c == '%') {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool Unescape(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c != '%') {
            out += static_cast<char>(c);
            continue;
        }
        unsigned value = 0;
        // A '%' needs two more bytes, so a trailing "%4" fails; from_chars accepts both upper- and
        // lowercase hex digits.
        if (i + 2 >= text.size())
            return false;
        auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        if (ec != std::errc() || end != text.data() + i + 3)
            return false;
        out += static_cast<char>(value);
        i += 2;
    }
    return true;
}

template <typename T>
bool ParseNumber(std::string_view text, T& value, int base)
{
    if (text.empty())
        return false;
    // from_chars accepts no sign or blank, and out-of-range or leftover text fails, so "12x" and
    // an overflow are both rejected.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && end == text.data() + text.size();
}

// "-" for no owner, else "<pid>.<start>".
bool ParseOwner(std::string_view text, std::optional<AtomOwner>& owner)
{
    owner.reset();
    if (text == "-")
        return true;
    std::size_t dot = text.find('.');
    AtomOwner o;
    // The pid must be positive; an owner such as "12" with no dot is rejected.
    if (dot == std::string_view::npos || !ParseNumber(text.substr(0, dot), o.Pid, 10)
        || !ParseNumber(text.substr(dot + 1), o.Start, 10) || o.Pid <= 0)
        return false;
    owner = o;
    return true;
}

} // namespace

const AtomTable::Entry* AtomTable::EntryOf(Atom atom) const
{
    for (const Entry& e : entries_)
        if (e.Atom == atom)
            return &e;
    return nullptr;
}

// Resets the count to one along with setting the new owner, so a taken-over marker starts fresh;
// an unknown atom changes nothing.
void AtomTable::Claim(Atom atom, const AtomOwner& owner)
{
    for (Entry& e : entries_) {
        if (e.Atom == atom) {
            e.References = 1;
            e.Owner = owner;
        }
    }
}

bool AtomTable::Parse(std::string_view text)
{
    // Cleared first, so a rejected text leaves an empty table.
    entries_.clear();
    if (text.substr(0, Header.size()) != Header)
        return false;
    text.remove_prefix(Header.size());

    std::vector<Entry> entries;
    std::set<Atom> atoms;
    std::set<std::string> names;
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        if (eol == std::string_view::npos)
            return false; // torn last line
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol + 1);

        std::size_t s1 = line.find(' ');
        // A line needs at least three spaces in all; s3 is checked further down.
        std::size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
        if (s2 == std::string_view::npos)
            return false;
        Entry entry;
        unsigned atom = 0;
        if (!ParseNumber(line.substr(0, s1), atom, 16) || atom < FirstStringAtom
            || atom > LastStringAtom)
            return false;
        if (!ParseNumber(line.substr(s1 + 1, s2 - s1 - 1), entry.References, 10)
            || entry.References == 0 || entry.References > MaxReferences)
            return false;
        std::size_t s3 = line.find(' ', s2 + 1);
        if (s3 == std::string_view::npos
            || !ParseOwner(line.substr(s2 + 1, s3 - s2 - 1), entry.Owner))
            return false;
        if (!Unescape(line.substr(s3 + 1), entry.Name) || entry.Name.empty()
            || entry.Name.size() > 255)
            return false;
        entry.Atom = static_cast<Atom>(atom);
        // Any repeated atom, or any repeated name after case folding, rejects the whole text.
        if (!atoms.insert(entry.Atom).second || !names.insert(FoldedKey(entry.Name)).second)
            return false;
        entries.push_back(std::move(entry));
    }
    // Sorted because Add's search for the lowest free value assumes ascending atoms.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.Atom < b.Atom; });
    entries_ = std::move(entries);
    return true;
}

std::string AtomTable::Serialize() const
{
    std::string text(Header);
    char number[16];
    for (const Entry& e : entries_) {
        // to_chars writes lowercase hex digits, so 0xabc becomes "abc" before the loop uppercases
        // it.
        auto [end, ec] = std::to_chars(number, number + sizeof number, e.Atom, 16);
        for (char* p = number; p != end; ++p)
            *p = ToUpperAscii(*p);
        text.append(number, end);
        text += ' ';
        text += std::to_string(e.References);
        text += ' ';
        text += e.Owner ? std::to_string(e.Owner->Pid) + "." + std::to_string(e.Owner->Start) : "-";
        text += ' ';
        text += Escape(e.Name);
        text += '\n';
    }
    return text;
}

Atom AtomTable::Find(std::string_view name) const
{
    for (const Entry& e : entries_)
        if (EqualsNoCase(e.Name, name))
            return e.Atom;
    return 0;
}

Atom AtomTable::Add(std::string_view name)
{
    for (Entry& e : entries_) {
        if (EqualsNoCase(e.Name, name)) {
            // At the cap the count stays where it is, but the atom is still returned.
            if (e.References < MaxReferences)
                ++e.References;
            return e.Atom;
        }
    }
    // The lowest free value, as values of deleted names are given out again.
    unsigned candidate = FirstStringAtom;
    auto it = entries_.begin();
    // Walks the sorted entries while they hold consecutive values: with atoms at FirstStringAtom,
    // +1 and +3, candidate stops at +2 and it points at the +3 entry, so the insert keeps the
    // order.
    for (; it != entries_.end() && it->Atom == candidate; ++it)
        ++candidate;
    if (candidate > LastStringAtom)
        return 0;
    Entry entry{static_cast<Atom>(candidate), 1, std::string(name), std::nullopt};
    entries_.insert(it, std::move(entry));
    return static_cast<Atom>(candidate);
}

bool AtomTable::Release(Atom atom)
{
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.Atom == atom; });
    if (it == entries_.end())
        return false;
    // Returns true for any atom that was found, whether or not its last reference went.
    if (--it->References == 0)
        entries_.erase(it);
    return true;
}

} // namespace zentrik::platform
