/*
 * Builds a throwaway X desktop for tests and answers small questions about it. The constructor
 * starts Xvfb, reads the display number it picks from a pipe, starts openbox and waits until it
 * has announced itself, then paints the root; picom is started only on request. The destructor
 * stops the three children in reverse order. Each query helper opens its own short-lived xcb
 * connection to the desktop's display, reads what it needs and disconnects, so no connection state
 * is shared between calls.
 */
#include "xdesktop.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zentrik::testing {

namespace {

// A short-lived connection of the test's own, for questions to the server.
class XQuery {
public:
    // The connection is made here and closed in the destructor; callers check ok() before asking
    // anything.
    explicit XQuery(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
    ~XQuery() { xcb_disconnect(c_); }
    bool ok() const { return !xcb_connection_has_error(c_); }
    xcb_atom_t Atom(const char* name)
    {
        auto* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    xcb_window_t Owner(const char* selection)
    {
        auto* r = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, Atom(selection)),
                                                nullptr);
        xcb_window_t w = r ? r->owner : xcb_window_t(XCB_WINDOW_NONE);
        std::free(r);
        return w;
    }
    bool RootHas(const char* property)
    {
        // Uses the first screen's root and asks for one 32-bit unit of any type: a reply type
        // other than None means the property exists, whatever its value.
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        auto* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root, Atom(property), XCB_ATOM_ANY, 0, 1), nullptr);
        bool has = r && r->type != XCB_ATOM_NONE;
        std::free(r);
        return has;
    }

private:
    xcb_connection_t* c_;
};

} // namespace

XDesktop::XDesktop(bool compositor)
{
    // Xvfb picks a free display itself and writes its number to the pipe: no race with the
    // other test processes starting desktops at the same time.
    int fds[2];
    // The write end goes to Xvfb through -displayfd; the parent closes its own copy below, so the
    // read ends at end-of-file if Xvfb dies before writing.
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                       std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24", "-nolisten",
                       "tcp", "-noreset", "+extension", "RANDR"},
                      {}, {}, devnull, devnull, fds[1]);
    close(devnull);
    close(fds[1]);
    xvfb_ = Child::Adopt(pid);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char ch;
    // Reads one character at a time until a newline, end-of-file or 10 s without data; e.g. Xvfb
    // writing "7\n" gives display ":7".
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close(fds[0]);
    // No digits at all means Xvfb never reported a display, either because it failed or because it
    // timed out.
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number;

    wm_ = Child::Start({"openbox"}, {DisplayEnv()});
    // openbox is ready once it has announced itself on the root window.
    if (!WaitFor(
            [&] {
                XQuery q(display_);
                return q.ok() && q.RootHas("_NET_SUPPORTING_WM_CHECK");
            },
            10s))
        throw std::runtime_error("openbox did not start on " + display_);
    // It announces itself before it takes over the root; a window mapped in that gap is missed.
    std::this_thread::sleep_for(500ms);
    // Painted once the server and the window manager have settled: a root cleared right after
    // Xvfb reports its display sometimes stays black until something exposes it.
    PaintRoot();
    if (compositor && !StartCompositor())
        throw std::runtime_error("picom did not start on " + display_);
}

XDesktop::~XDesktop()
{
    // Stops the clients before the server they are connected to.
    compositor_.Stop();
    wm_.Stop();
    xvfb_.Stop();
}

void XDesktop::PaintRoot()
{
    // What xsetroot -solid does: a small pixmap tiled over the root and named in the root
    // properties a compositor reads its wallpaper from; kept after this connection closes.
    // The screen is also filled at once and read back: a cleared root has been seen to stay
    // black on Xvfb until something exposed it.
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_pixmap_t pixmap = xcb_generate_id(c);
    // An 8 x 8 tile of kBackground at the root's depth; the root's background pixmap repeats it
    // over the whole screen.
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, 8, 8);
    xcb_gcontext_t gc = xcb_generate_id(c);
    uint32_t colour = kBackground;
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &colour);
    xcb_rectangle_t tile{0, 0, 8, 8};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &tile);
    xcb_free_gc(c, gc);
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    for (const char* name : {"_XROOTPMAP_ID", "_XSETROOT_ID"}) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        // An atom that cannot be interned just leaves that property unset.
        if (r)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, r->atom, XCB_ATOM_PIXMAP,
                                32, 1, &pixmap);
        std::free(r);
    }
    // Width and height 0 clear the whole root, from the origin to its edges.
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_gcontext_t rootGc = xcb_generate_id(c);
    xcb_create_gc(c, rootGc, screen->root, XCB_GC_FOREGROUND, &colour);
    xcb_rectangle_t all{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    // Fills the screen and reads back its bottom-left pixel, up to 20 times 50 ms apart (about one
    // second); the loop also ends without success, and nothing is reported.
    for (int attempt = 0; attempt < 20; ++attempt) {
        xcb_poly_fill_rectangle(c, screen->root, rootGc, 1, &all);
        auto* image =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0,
                                              int16_t(screen->height_in_pixels - 1), 1, 1, ~0u),
                                nullptr);
        uint32_t pixel = 0;
        if (image && xcb_get_image_data_length(image) >= 4)
            std::memcpy(&pixel, xcb_get_image_data(image), 4);
        std::free(image);
        // Only the low 24 bits are compared, matching the 24-bit colour of kBackground.
        if ((pixel & 0xffffff) == kBackground)
            break;
        std::this_thread::sleep_for(50ms);
    }
    xcb_free_gc(c, rootGc);
    // Keeps the pixmap alive after this connection closes, so the root background and the two
    // properties naming it stay valid.
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    xcb_flush(c);
    xcb_disconnect(c);
}

bool XDesktop::CompositorOwned()
{
    XQuery q(display_);
    // A fresh connection on each call, so the polling loops below see the current owner.
    return q.ok() && q.Owner("_NET_WM_CM_S0") != XCB_WINDOW_NONE;
}

bool XDesktop::StartCompositor()
{
    compositor_ =
        Child::Start({"picom", "--backend", "xrender", "--no-fading-openclose"}, {DisplayEnv()});
    // Ready means picom has taken the compositing selection for screen 0, within 10 s.
    return WaitFor([&] { return CompositorOwned(); }, 10s);
}

void XDesktop::StopCompositor()
{
    compositor_.Stop();
    // Waits at most 5 s for the selection to be released; a timeout is ignored.
    WaitFor([&] { return !CompositorOwned(); }, 5s);
}

QImage XDesktop::Screenshot()
{
    // ImageMagick's import writes the root window as PPM to standard output; if that fails,
    // loadFromData leaves a null image.
    RunResult shot = XRun(*this, {"import", "-silent", "-window", "root", "ppm:-"});
    QImage image;
    image.loadFromData(QByteArray::fromStdString(shot.out), "PPM");
    return image;
}

QRegion BoundingShape(const XDesktop& desktop, unsigned long window)
{
    QRegion region;
    xcb_connection_t* c = xcb_connect(desktop.Display().c_str(), nullptr);
    // No reply (no such window, say) leaves the region empty.
    auto* reply = xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, xcb_window_t(window), XCB_SHAPE_SK_BOUNDING), nullptr);
    if (reply) {
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
            region += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
    }
    std::free(reply);
    xcb_disconnect(c);
    return region;
}

std::vector<unsigned> CardinalProperty(const XDesktop& desktop, unsigned long window,
                                       const char* name)
{
    std::vector<unsigned> values;
    xcb_connection_t* c = xcb_connect(desktop.Display().c_str(), nullptr);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    if (atom) {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, xcb_window_t(window), atom->atom, XCB_ATOM_CARDINAL, 0, 64),
            nullptr);
        if (reply && reply->format == 32) {
            auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
            // The value length is in bytes, so dividing by 4 gives the number of 32-bit values; at
            // most 64 values are read, and a reply of another format gives an empty result.
            values.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    std::free(atom);
    xcb_disconnect(c);
    return values;
}

std::vector<unsigned long> Frames(const XDesktop& desktop, unsigned long window)
{
    std::vector<unsigned long> frames;
    xcb_connection_t* c = xcb_connect(desktop.Display().c_str(), nullptr);
    xcb_window_t current = xcb_window_t(window);
    // Walks up at most 16 levels, collecting each parent until the parent is the root; e.g.
    // client, frame, root gives {frame}. A failed query stops the walk with what was found so far.
    for (int depth = 0; depth < 16; ++depth) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (!tree)
            break;
        xcb_window_t parent = tree->parent, root = tree->root;
        std::free(tree);
        if (parent == XCB_WINDOW_NONE || parent == root)
            break;
        frames.push_back(parent);
        current = parent;
    }
    xcb_disconnect(c);
    return frames;
}

RunResult XRun(const XDesktop& desktop, const std::vector<std::string>& argv,
               std::chrono::milliseconds timeout)
{
    // The child gets DISPLAY only, so tools reach this desktop's Xvfb.
    return Run(argv, {desktop.DisplayEnv()}, timeout);
}

} // namespace zentrik::testing
