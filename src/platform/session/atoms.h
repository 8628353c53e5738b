// Global atoms: a session-wide table of case-insensitive names with reference counts, kept in
// the runtime folder and shared by every process of the user (like the Windows global atom
// table, it is emptied when the session ends).
#pragma once

#include <cstdint>
#include <string_view>

namespace zentrik::platform {

using Atom = std::uint16_t; // 0 means "no atom"

// Adds the name or raises its reference count; 0 on failure.
Atom GlobalAddAtom(std::string_view name);
// The atom of the name, or 0.
Atom GlobalFindAtom(std::string_view name);
// Lowers the reference count and removes the name when it reaches zero; returns 0 on success
// (as the Windows function does), the atom when it was not found.
Atom GlobalDeleteAtom(Atom atom);

// Adds the name only if it is absent, atomically across processes: the single-instance check.
// Returns the new atom, or 0 when the name already existed (or on failure). The name is marked
// with the calling process; when that process has died without deleting it (killed, crashed),
// the name counts as absent and is taken over (same atom, one reference, the new owner).
// Names added with GlobalAddAtom have no owner and stay until deleted, as on Windows.
Atom GlobalAddAtomIfAbsent(std::string_view name);

} // namespace zentrik::platform
