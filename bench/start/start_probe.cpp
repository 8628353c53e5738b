// Time from exec to a visible face: starts a program and watches the X server until a
// top-level window of the given WM_CLASS is viewable, at least the given size, and shows a
// picture (more than one colour among its pixels: a window that has not painted yet is all its
// background, or all black). Prints the milliseconds on standard output, leaves the program
// running and prints its process id on the second line, so the caller ends it.
//   start_probe CLASS MIN_SIDE -- PROGRAM [ARGS...]
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Own(T* reply)
{
    return Reply<T>(reply, &std::free);
}

// WM_CLASS holds the instance and the class name, each ended by a zero byte.
bool HasClass(xcb_connection_t* c, xcb_window_t w, std::string_view wanted)
{
    auto reply = Own(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply)
        return false;
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string_view value(data, size_t(xcb_get_property_value_length(reply.get())));
    size_t start = 0;
    while (start < value.size()) {
        size_t end = value.find('\0', start);
        if (end == std::string_view::npos)
            end = value.size();
        if (value.substr(start, end - start) == wanted)
            return true;
        start = end + 1;
    }
    return false;
}

bool Viewable(xcb_connection_t* c, xcb_window_t w)
{
    auto reply = Own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w)
{
    auto reply = Own(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!reply)
        return {};
    const xcb_window_t* kids = xcb_query_tree_children(reply.get());
    return {kids, kids + xcb_query_tree_children_length(reply.get())};
}

// The program's window: a child of the root, or of a window manager's frame there.
std::optional<xcb_window_t> FindWindow(xcb_connection_t* c, xcb_window_t root,
                                       std::string_view wanted, int minSide)
{
    for (xcb_window_t top : Children(c, root)) {
        std::vector<xcb_window_t> candidates{top};
        for (xcb_window_t inner : Children(c, top))
            candidates.push_back(inner);
        for (xcb_window_t w : candidates) {
            if (!HasClass(c, w, wanted) || !Viewable(c, w))
                continue;
            auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
            if (geometry && geometry->width >= minSide && geometry->height >= minSide)
                return w;
        }
    }
    return std::nullopt;
}

bool ShowsPicture(xcb_connection_t* c, xcb_window_t w)
{
    auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
    if (!geometry)
        return false;
    auto image = Own(xcb_get_image_reply(c,
                                         xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0,
                                                       geometry->width, geometry->height, ~0u),
                                         nullptr));
    if (!image || geometry->depth < 24)
        return false;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    for (int i = 1; i < count; ++i)
        if ((pixels[i] & 0xFFFFFFu) != (pixels[0] & 0xFFFFFFu))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: start_probe CLASS MIN_SIDE -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    const int minSide = std::atoi(argv[2]);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "start_probe: no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[4], nullptr, nullptr, argv + 4, environ) != 0) {
        std::fprintf(stderr, "start_probe: cannot start %s\n", argv[4]);
        return 1;
    }
    // A few hundred round trips a second: quick enough to see the first frame within a
    // millisecond or two, light enough to leave the program the processor.
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        // Looked for anew each time: a program may replace its first window by another.
        const std::optional<xcb_window_t> window = FindWindow(c, root, wanted, minSide);
        if (window && ShowsPicture(c, *window)) {
            const double ms =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::printf("%.1f\n%d\n", ms, int(pid));
            xcb_disconnect(c);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("timeout\n%d\n", int(pid));
    xcb_disconnect(c);
    return 1;
}
