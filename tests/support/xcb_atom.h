// An atom of an X server by name, for the tests' own xcb connections and helper programs.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace zentrik::testing {

// XCB_ATOM_NONE when the server does not answer.
inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

} // namespace zentrik::testing
