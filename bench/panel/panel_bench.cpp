// How long the panel takes from exec to its window being mapped and painted, against a minimal
// Qt Widgets program (one window, one button) started the same way on the same private
// desktop (Xvfb + openbox), rounds alternating; then each one's private dirty memory.
//
// "Mapped and painted": the window manager lists a window of the process (_NET_CLIENT_LIST,
// _NET_WM_PID), it is viewable, and a row of its pixels through its middle is no longer of one
// colour. The desktop is polled every half millisecond from here.
#include "xdesktop.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using zentrik::testing::Child;
using zentrik::testing::XDesktop;

namespace {

// Keeps one XCB connection to the private desktop, along with its root window and the two atoms
// interned once, so that each half-millisecond poll spends its round trips only on properties,
// attributes and pixels.
class Display {
public:
    explicit Display(const std::string& name)
    {
        connection_ = xcb_connect(name.c_str(), nullptr);
        // Takes the first screen's root, which is the one the window manager's client list is read
        // from.
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        clientList_ = Atom("_NET_CLIENT_LIST");
        pid_ = Atom("_NET_WM_PID");
    }
    ~Display() { xcb_disconnect(connection_); }

    // A viewable managed window of `pid`, 0 when there is none yet.
    xcb_window_t WindowOf(pid_t pid)
    {
        // Windows without a 32-bit _NET_WM_PID, or owned by another process, are skipped. The
        // first viewable match is returned.
        for (xcb_window_t w : Cardinals(root_, clientList_)) {
            const std::vector<std::uint32_t> owner = Cardinals(w, pid_);
            if (owner.empty() || static_cast<pid_t>(owner[0]) != pid)
                continue;
            auto* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, w), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (viewable)
                return w;
        }
        return 0;
    }

    // Whether the row through the window's middle shows more than one colour.
    bool Painted(xcb_window_t w)
    {
        auto* g = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, w), nullptr);
        if (!g)
            return false;
        const int width = g->width, height = g->height;
        std::free(g);
        std::set<std::uint32_t> colours;
        // Reads two rows, at a quarter and at half the height (rows 30 and 60 for a 120 px
        // window). Their colours are pooled, so a difference between the rows also counts as
        // painted.
        for (int y : {height / 4, height / 2}) {
            auto* image = xcb_get_image_reply(connection_,
                                              xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                            w, 0, static_cast<int16_t>(y),
                                                            static_cast<uint16_t>(width), 1, ~0u),
                                              nullptr);
            if (!image)
                return false;
            // Treats the Z-pixmap data as 32-bit pixels, four bytes each, and masks off the top
            // byte so it cannot make two equal colours differ.
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
            const int n = xcb_get_image_data_length(image) / 4;
            for (int i = 0; i < n; ++i)
                colours.insert(pixels[i] & 0xffffff);
            std::free(image);
        }
        return colours.size() > 1;
    }

private:
    // only_if_exists is 0, so a missing atom is created; a failed reply yields 0.
    xcb_atom_t Atom(const char* name)
    {
        auto* reply = xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    // Reads up to 1024 32-bit values. Replies in any other format, and failed replies, give an
    // empty list.
    std::vector<std::uint32_t> Cardinals(xcb_window_t w, xcb_atom_t property)
    {
        std::vector<std::uint32_t> out;
        auto* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
            nullptr);
        if (reply && reply->format == 32) {
            const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            out.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return out;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t clientList_ = 0;
    xcb_atom_t pid_ = 0;
};

// A value of -1 means the window never showed, or memory was not measured.
struct Sample {
    double ms = -1;
    long privateDirtyKb = -1;
};

// Sums each "Private_Dirty:" line of smaps_rollup, for example "Private_Dirty: 5120 kB" adds 5120.
// The unit and the rest of the line are skipped. Returns -1 when the file cannot be read or has no
// such line.
long PrivateDirtyKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long kb = 0;
    long total = -1;
    while (in >> key) {
        if (key == "Private_Dirty:" && in >> kb)
            total = (total < 0 ? 0 : total) + kb;
        in.ignore(1 << 12, '\n');
    }
    return total;
}

Sample StartAndMeasure(Display& display, const std::vector<std::string>& argv,
                       const std::vector<std::string>& env, bool measureMemory)
{
    Sample s;
    // The clock starts before the spawn, so process creation is part of the measured time.
    const auto start = std::chrono::steady_clock::now();
    Child child = Child::Start(argv, env);
    const auto deadline = start + 20s;
    // Polls every 500 us for up to 20 s; on timeout ms stays -1, which main treats as failure.
    while (std::chrono::steady_clock::now() < deadline) {
        const xcb_window_t w = display.WindowOf(child.Pid());
        if (w != 0 && display.Painted(w)) {
            s.ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            break;
        }
        std::this_thread::sleep_for(500us);
    }
    if (measureMemory) {
        std::this_thread::sleep_for(1500ms); // past the first ticks of its timers
        s.privateDirtyKb = PrivateDirtyKb(child.Pid());
    }
    child.Stop(); // SIGTERM: the panel ends as on a power event, deleting its instance atom
    return s;
}

// Returns the upper middle value for an even count: {3,1,4,2} gives 3. An empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // A non-numeric or non-positive argument makes atoi's result below 1, and that is raised to 1
    // round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const fs::path app = ZENTRIK_APP_DIR;
    char pattern[] = "/tmp/zentrik-bench-panel-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path work = pattern;
    fs::create_directories(work / "config");
    fs::create_directories(work / "runtime");
    // Owner-only permissions, as the XDG base directory rules require for XDG_RUNTIME_DIR.
    fs::permissions(work / "runtime", fs::perms::owner_all, fs::perm_options::replace);

    XDesktop desktop;
    Display display(desktop.Display());
    const std::vector<std::string> env{desktop.DisplayEnv(), "QT_QPA_PLATFORM=xcb",
                                       "XDG_CONFIG_HOME=" + (work / "config").string(),
                                       "XDG_RUNTIME_DIR=" + (work / "runtime").string(),
                                       "ZENTRIK_ALSA_DEVICE=null"};

    // One start of each first, unmeasured: both then start from a warm page cache.
    StartAndMeasure(display, {ZENTRIK_MINIMAL_WINDOW}, env, false);
    StartAndMeasure(display, {(app / "Dialdeck").string()}, env, false);

    std::vector<double> reference, panel;
    Sample referenceMemory, panelMemory;
    for (int i = 0; i < rounds; ++i) {
        // Memory is sampled only in the last round, because the sampling adds a 1.5 s wait to each
        // start.
        const bool last = i == rounds - 1;
        Sample r = StartAndMeasure(display, {ZENTRIK_MINIMAL_WINDOW}, env, last);
        Sample p = StartAndMeasure(display, {(app / "Dialdeck").string()}, env, last);
        if (r.ms < 0 || p.ms < 0) {
            std::fprintf(stderr, "round %d: a window never showed\n", i + 1);
            return 1;
        }
        reference.push_back(r.ms);
        panel.push_back(p.ms);
        if (last) {
            referenceMemory = r;
            panelMemory = p;
        }
        std::printf("round %2d   reference %7.1f ms   Dialdeck %7.1f ms\n", i + 1, r.ms, p.ms);
    }
    const double r = Median(reference), p = Median(panel);
    std::printf("\nexec -> mapped and painted (median of %d)\n", rounds);
    std::printf("  minimal Qt Widgets window  %7.1f ms\n", r);
    std::printf("  Dialdeck                   %7.1f ms   ratio %.2f\n", p, p / r);
    std::printf("\nprivate dirty memory after start-up\n");
    std::printf("  minimal Qt Widgets window  %7ld kB\n", referenceMemory.privateDirtyKb);
    // The max with 1 keeps the division away from zero or a negative reference when its memory was
    // not read.
    std::printf("  Dialdeck                   %7ld kB   ratio %.2f\n", panelMemory.privateDirtyKb,
                static_cast<double>(panelMemory.privateDirtyKb)
                    / static_cast<double>(std::max(1L, referenceMemory.privateDirtyKb)));
    fs::remove_all(work);
    return 0;
}
