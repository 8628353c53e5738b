// A panel along the top edge of the screen, as desktops put one there: an X11 dock window,
// full width and HEIGHT pixels high (32 when not given), that reserves its strip (struts), so a
// window manager keeps other windows out of it. Runs until it is ended.
//   e2e_top_panel [HEIGHT]
#include "xcb_atom.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using zentrik::testing::InternAtom;

int main(int argc, char** argv)
{
    const uint32_t height = argc > 1 ? uint32_t(std::atoi(argv[1])) : 32;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint16_t width = screen->width_in_pixels;
    const xcb_window_t panel = xcb_generate_id(c);
    const uint32_t background = 0x202020;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, panel, screen->root, 0, 0, width, uint16_t(height),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      &background);
    const xcb_atom_t dock = InternAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, InternAtom(c, "_NET_WM_WINDOW_TYPE"),
                        XCB_ATOM_ATOM, 32, 1, &dock);
    // left, right, top, bottom, then the top strip's first and last column.
    const uint32_t strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, uint32_t(width - 1), 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, InternAtom(c, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, InternAtom(c, "_NET_WM_STRUT"),
                        XCB_ATOM_CARDINAL, 32, 4, strut);
    const char* title = "e2e-top-panel";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, panel, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        uint32_t(std::strlen(title)), title);
    xcb_map_window(c, panel);
    xcb_flush(c);
    // Until the server goes or the test ends it.
    while (xcb_generic_event_t* event = xcb_wait_for_event(c))
        std::free(event);
    xcb_disconnect(c);
    return 0;
}
