// The names the programs find each other by in the session's atom table: each program holds its
// own while it runs, and the panel deletes the clock's (and its own) when it ends the clock.
#pragma once

namespace zentrik::settings::session_names {

// Held by the clock while it runs; a second clock that finds it leaves.
inline constexpr const char* kClockAtom = "Vantor=Ksn12";
// Held by the panel while it runs; a second panel that finds it leaves.
inline constexpr const char* kPanelAtom = "Halvik_OK!";
// Names no program adds: the panel deletes them when it closes or uninstalls, and when it ends
// the clock by its window.
inline constexpr const char* kPanelOkAtom = "Halvik_OK";
inline constexpr const char* kPanelClockAtom = "Ilmar_Halvik";

} // namespace zentrik::settings::session_names
