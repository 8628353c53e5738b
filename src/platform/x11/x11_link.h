// Inside the X11 facilities: Qt's xcb connection, atoms, and the one native event filter that
// the facilities share.
#pragma once

#include <xcb/xcb.h>

#include <QByteArray>
#include <functional>
#include <vector>

class QWindow;

namespace zentrik::x11::detail {

// Qt's connection, or nullptr off X11.
xcb_connection_t* Connection();
// Root window of the screen the application runs on (from DISPLAY), 0 off X11.
xcb_window_t Root();
int ScreenNumber();
xcb_atom_t Atom(const char* name);
// The native window of `window`, created if needed; 0 off X11 or for no window.
xcb_window_t NativeWindow(QWindow* window);
// The chain of ancestors from the window's parent up to (not including) the root.
std::vector<xcb_window_t> AncestorsBelowRoot(xcb_window_t window);

// Adds / changes atoms in a window's _NET_WM_STATE: property edit while unmapped (the window
// manager reads it at map), client message to the root while mapped.
bool ChangeNetWmState(QWindow* window, bool add, xcb_atom_t first, xcb_atom_t second);
bool ChangeNetWmState(xcb_window_t window, bool add, xcb_atom_t first, xcb_atom_t second);

// Handlers see every xcb event Qt reads, before Qt does; returning true eats it.
using EventHandler = std::function<bool(xcb_generic_event_t*)>;
int AddEventHandler(EventHandler handler);
void RemoveEventHandler(int id);

} // namespace zentrik::x11::detail
