// The atom table as data: what one snapshot of the session's table holds and how it is stored.
// Used by atoms.cpp under the table's lock; kept apart so that parsing can be tested alone.
#pragma once

#include "platform/session/atoms.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrik::platform {

inline constexpr Atom FirstStringAtom = 0xC000;
inline constexpr Atom LastStringAtom = 0xFFFF;

// The process that holds an instance marker: pid and its start time (clock ticks after boot),
// so that a reused pid is not taken for it.
struct AtomOwner {
    long Pid = 0;
    unsigned long long Start = 0;
    friend bool operator==(const AtomOwner&, const AtomOwner&) = default;
};

class AtomTable {
public:
    struct Entry {
        platform::Atom Atom = 0;
        unsigned References = 0;
        std::string Name;
        std::optional<AtomOwner> Owner; // set for names added as an instance marker
    };

    // False for anything that is not a well-formed table (the table is then left empty).
    bool Parse(std::string_view text);
    std::string Serialize() const;

    // Names compare without regard to ASCII case, as the Windows table does.
    Atom Find(std::string_view name) const;
    // Adds the name or raises its count; 0 when the table is full.
    Atom Add(std::string_view name);
    // Lowers the count and removes the entry at zero; false when there is no such atom.
    bool Release(Atom atom);

    // The entry of an atom, or null.
    const Entry* EntryOf(Atom atom) const;
    // Makes `owner` the holder of the atom with a single reference.
    void Claim(Atom atom, const AtomOwner& owner);

    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_; // sorted by atom
};

} // namespace zentrik::platform
