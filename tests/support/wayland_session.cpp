/*
 * Starts a private headless Wayland session (mutter or kwin) with its own D-Bus session bus and
 * folders under a fresh /tmp/zentrik-wl-XXXXXX, and gives tests ways to look at it and drive it.
 * The constructor checks that the programs are on PATH, starts dbus-daemon, starts the compositor,
 * finds the Xwayland it spawned by walking /proc, and waits until its window manager has announced
 * itself. Connect, XRun, ReadWindow and Stacking reach that X server with the display and cookie
 * taken from Xwayland's command line. Input goes through one mutter remote desktop session over
 * D-Bus, made on first use and kept on a named connection, and screenshots come from kwin's
 * ScreenShot2 over a pipe. The destructor drops the named connections, stops the compositor and
 * then the bus, and removes the folder.
 */
#include "wayland_session.h"

#include "xcb_atom.h"

#include <xcb/shape.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zentrik::testing {

namespace {

// Reads the whole file; a file that cannot be opened gives an empty string, which is how the /proc
// readers below see a process that has gone.
std::string Slurp(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The arguments of process `pid`, empty when it is gone.
std::vector<std::string> CommandLine(pid_t pid)
{
    std::vector<std::string> args;
    const std::string raw = Slurp(fs::path("/proc") / std::to_string(pid) / "cmdline");
    // /proc cmdline ends each argument with a NUL, so "a\0b\0" gives "a" (at 0, end 1), then "b"
    // (at 2, end 3), then at reaches 4, the size, and no empty trailing argument is added.
    for (size_t at = 0; at < raw.size();) {
        const size_t end = raw.find('\0', at);
        args.push_back(raw.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? raw.size() : end + 1;
    }
    return args;
}

pid_t ParentOf(pid_t pid)
{
    // "pid (comm) state ppid ...": the name may hold blanks and parentheses, the last ')' ends it.
    const std::string stat = Slurp(fs::path("/proc") / std::to_string(pid) / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // After the ')' the stream holds " S 1234 ...": the blanks are skipped, the one-letter state
    // is read first and the parent pid second; a stat that cannot be read leaves the parent at 0.
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

bool Descends(pid_t pid, pid_t ancestor)
{
    // Only real ancestors count, not pid itself; the walk ends at init (1), at 0 for a process
    // that has gone, or after 16 generations.
    for (int depth = 0; pid > 1 && depth < 16; ++depth) {
        pid = ParentOf(pid);
        if (pid == ancestor)
            return true;
    }
    return false;
}

// The first MIT-MAGIC-COOKIE-1 of an Xauthority file: (family, address, number, name, data),
// each but the family a 16-bit big-endian length and its bytes.
std::string Cookie(const std::string& file)
{
    // A cut-off entry ends the scan, and no cookie yields an empty string, with which Connect
    // passes no auth data at all.
    const std::string raw = Slurp(file);
    size_t at = 0;
    auto field = [&](std::string& out) {
        if (at + 2 > raw.size())
            return false;
        // The length is big-endian: bytes 0x00 0x12 give 18, the length of "MIT-MAGIC-COOKIE-1".
        const size_t n = (size_t(uint8_t(raw[at])) << 8) | uint8_t(raw[at + 1]);
        if (at + 2 + n > raw.size())
            return false;
        out = raw.substr(at + 2, n);
        at += 2 + n;
        return true;
    };
    while (at + 2 <= raw.size()) {
        at += 2; // family
        std::string address, number, name, data;
        if (!field(address) || !field(number) || !field(name) || !field(data))
            break;
        if (name == "MIT-MAGIC-COOKIE-1")
            return data;
    }
    return {};
}

// The test's own connections to the session's bus, one per use.
QString BusName(const fs::path& root, const char* use)
{
    // The folder's name (zentrik-wl- and six letters) makes the names differ between sessions, and
    // RemoteCall finds the input connection again by its name.
    return QString::fromStdString(std::string("zentrik-") + use + "-" + root.filename().string());
}

std::string Executable(const char* name)
{
    // The first directory on PATH holding an executable of that name wins; with no PATH at all,
    // /usr/bin and /bin are searched.
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const fs::path candidate = fs::path(dir) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

} // namespace

const char* CompositorName(Compositor which)
{
    // Any value other than Mutter is named kwin.
    return which == Compositor::Mutter ? "mutter" : "kwin";
}

WaylandSession::WaylandSession(Compositor which) : which_(which)
{
    const char* program = which == Compositor::Mutter ? "mutter" : "kwin_wayland";
    const std::string installed = Executable(program);
    // A missing program, or a session that does not come up, throws SessionUnavailable; only a
    // failure to make the folder throws runtime_error.
    if (installed.empty())
        throw SessionUnavailable(std::string(program) + " is not installed");
    if (Executable("Xwayland").empty())
        throw SessionUnavailable("Xwayland is not installed");
    if (Executable("dbus-daemon").empty())
        throw SessionUnavailable("dbus-daemon is not installed");

    // mkdtemp writes the six random letters into the pattern in place, which is why the string is
    // made writable here and then kept as root_.
    std::string pattern = "/tmp/zentrik-wl-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make " + pattern);
    root_ = pattern;
    runtime_ = root_ / "runtime";
    home_ = root_ / "home";
    log_ = root_ / "compositor.log";
    bus_ = root_ / "bus";
    fs::create_directories(runtime_);
    fs::create_directories(home_);
    // The XDG runtime folder must belong to its owner alone (mode 0700), and the compositor puts
    // its Wayland socket there.
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);

    // The session's own bus: the compositor's interfaces are asked there, and nothing of the
    // machine's session reaches the test.
    dbus_ = Child::Start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                          "--address=unix:path=" + bus_.string()},
                         BaseEnv(), root_.string(), log_.string());
    // dbus-daemon makes the socket file at bus_ once it listens, so its appearance is the sign
    // that the bus can be used.
    if (!WaitFor([&] { return fs::exists(bus_); }, 10s))
        throw SessionUnavailable("the session bus did not start");

    std::vector<std::string> argv;
    std::vector<std::string> env = BaseEnv();
    if (which == Compositor::Mutter) {
        argv = {installed, "--headless", "--wayland", "--virtual-monitor",
                std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    } else {
        // Debian's kwin_wayland carries a file capability that a container without it refuses
        // to execute; a plain copy (under the same name, which its platform plugin checks) runs.
        // KWin hands screenshots only to programs whose desktop entry names its interface;
        // this test program gets one in the session's own data folder.
        const fs::path entries = home_ / ".local" / "share" / "applications";
        fs::create_directories(entries);
        // Exec names this very test executable, found through /proc/self/exe.
        std::ofstream(entries / "zentrik-test-screenshots.desktop")
            << "[Desktop Entry]\nType=Application\nName=Zentrik tests\nExec="
            << fs::read_symlink("/proc/self/exe").string()
            << "\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n";
        const fs::path copy = root_ / "bin" / "kwin_wayland";
        fs::create_directories(copy.parent_path());
        fs::copy_file(installed, copy);
        argv = {copy.string(),
                "--virtual",
                "--xwayland",
                "--width",
                std::to_string(kWidth),
                "--height",
                std::to_string(kHeight),
                "--no-lockscreen",
                "--no-global-shortcuts"};
    }
    // The bus and the compositor write to the same log, which the error messages below quote in
    // full.
    compositor_ = Child::Start(argv, env, root_.string(), log_.string());
    // A compositor that has exited ends the wait early; in that case, or on timeout, display_ is
    // still empty and the session is refused.
    if (!WaitFor([&] { return !compositor_.Running() || FindXWayland(); }, 20s) || display_.empty())
        throw SessionUnavailable(std::string(program)
                                 + " did not start XWayland here: " + CompositorLog());
    // XWayland's window manager is the compositor itself; it is ready once it has announced
    // itself on the root window.
    if (!WaitFor(
            [&] {
                // xprop prints "window id" only when the root window carries the property, that
                // is, once the window manager has set it.
                return XRun({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id")
                       != std::string::npos;
            },
            20s))
        throw SessionUnavailable(std::string(program) + "'s window manager did not come up on "
                                 + display_ + ": " + CompositorLog());
}

WaylandSession::~WaylandSession()
{
    // The named connections made by RemoteInput and Screenshot are closed while the bus still
    // runs; the compositor is stopped before the bus it uses.
    for (const char* use : {"input", "screenshot"})
        QDBusConnection::disconnectFromBus(BusName(root_, use));
    compositor_.Stop();
    dbus_.Stop();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::vector<std::string> WaylandSession::BaseEnv() const
{
    // Every XDG folder lies under home_, so whatever the compositor reads or writes stays inside
    // the session's folder and goes with it.
    return {"XDG_RUNTIME_DIR=" + runtime_.string(), "HOME=" + home_.string(),
            "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
            "XDG_DATA_HOME=" + (home_ / ".local" / "share").string(),
            "XDG_CACHE_HOME=" + (home_ / ".cache").string(),
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus_.string(),
            // Nothing of the test's own display or toolkit choice reaches the compositor.
            "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "LC_ALL=C", "LANG=C"};
}

bool WaylandSession::FindXWayland()
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Skips the non-numeric entries of /proc such as "self"; only process folders are looked
        // at.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = pid_t(std::stol(name));
        const std::vector<std::string> args = CommandLine(pid);
        // A process that ended between the listing and the read has an empty command line and is
        // skipped; Descends accepts Xwayland started through helpers, up to 16 levels below the
        // compositor.
        if (args.empty() || fs::path(args[0]).filename() != "Xwayland"
            || !Descends(pid, compositor_.Pid()))
            continue;
        std::string display, auth;
        for (size_t i = 1; i < args.size(); ++i) {
            // The display is the argument that starts with ':' and has more after it, e.g. ":1";
            // the Xauthority file is the argument after "-auth".
            if (args[i].size() > 1 && args[i][0] == ':')
                display = args[i];
            else if (args[i] == "-auth" && i + 1 < args.size())
                auth = args[i + 1];
        }
        if (display.empty())
            continue;
        // The first matching process is used; with no -auth argument, xauthority_ stays empty.
        display_ = display;
        xauthority_ = auth;
        return true;
    }
    return false;
}

std::vector<std::string> WaylandSession::Env() const
{
    // This is the environment of the programs under test; WAYLAND_DISPLAY is given as a full path
    // in the runtime folder.
    std::vector<std::string> env{
        "DISPLAY=" + display_,
        "WAYLAND_DISPLAY=" + (runtime_ / "wayland-0").string(),
        "XDG_SESSION_TYPE=wayland",
        which_ == Compositor::Mutter ? "XDG_CURRENT_DESKTOP=GNOME" : "XDG_CURRENT_DESKTOP=KDE",
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + bus_.string(),
    };
    // With no Xauthority file, the bare name is passed, as BaseEnv does for the variables kept
    // from the compositor.
    env.push_back(xauthority_.empty() ? "XAUTHORITY" : "XAUTHORITY=" + xauthority_);
    return env;
}

std::string WaylandSession::CompositorLog() const
{
    return Slurp(log_);
}

RunResult WaylandSession::XRun(const std::vector<std::string>& argv,
                               std::chrono::milliseconds timeout) const
{
    // Only the display and the Xauthority entry are given to Run, so X tools such as xprop reach
    // this session's Xwayland.
    return Run(argv,
               {"DISPLAY=" + display_,
                xauthority_.empty() ? std::string("XAUTHORITY") : "XAUTHORITY=" + xauthority_},
               timeout);
}

xcb_connection_t* WaylandSession::Connect() const
{
    // The cookie is read again on each call, from the file Xwayland was started with.
    std::string cookie = xauthority_.empty() ? std::string() : Cookie(xauthority_);
    xcb_auth_info_t auth{};
    // xcb_auth_info_t holds a non-const char*, hence a writable static array rather than a string
    // literal.
    static char kName[] = "MIT-MAGIC-COOKIE-1";
    if (!cookie.empty()) {
        auth.name = kName;
        auth.namelen = int(std::strlen(kName));
        auth.data = cookie.data();
        auth.datalen = int(cookie.size());
    }
    xcb_connection_t* c = xcb_connect_to_display_with_auth_info(
        display_.c_str(), cookie.empty() ? nullptr : &auth, nullptr);
    // xcb returns a connection object even when connecting fails, and it must still be freed; on
    // success the caller owns the connection and must disconnect it, as ReadWindow and Stacking
    // do.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return c;
}

namespace {

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom)
{
    // The reply is malloc'ed by xcb and freed here; a failed request gives an empty name.
    auto* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    std::string name = r ? std::string(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r))
                         : std::string();
    std::free(r);
    return name;
}

std::vector<uint32_t> Words(xcb_connection_t* c, xcb_window_t w, const char* property,
                            xcb_atom_t type)
{
    std::vector<uint32_t> words;
    // Asks for up to 4096 32-bit units of the property with the given type; a property of another
    // format yields no words.
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, InternAtom(c, property), type, 0, 4096), nullptr);
    if (r && r->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(r));
        // xcb gives the value's length in bytes, so /4 turns it into 32-bit words.
        words.assign(data, data + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return words;
}

} // namespace

// Each call opens and closes its own connection; when none can be made, the facts stay at their
// defaults.
XWindowFacts ReadWindow(const WaylandSession& session, unsigned long window)
{
    XWindowFacts facts;
    xcb_connection_t* c = session.Connect();
    if (c == nullptr)
        return facts;
    const auto w = xcb_window_t(window);
    auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (geometry) {
        facts.depth = geometry->depth;
        // Translating the window's (0,0) to the root gives its position on the screen; width and
        // height come from the geometry, which leaves out the border.
        auto* at = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0),
                                                   nullptr);
        if (at)
            facts.geometry = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        std::free(at);
    }
    std::free(geometry);
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    // X reports "viewable" only when the window and all its ancestors are mapped.
    facts.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    // The opacity is set only when the window carries the property.
    if (const auto opacity = Words(c, w, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL);
        !opacity.empty())
        facts.opacity = opacity[0];
    for (uint32_t atom : Words(c, w, "_NET_WM_STATE", XCB_ATOM_ATOM))
        facts.netWmState.push_back(AtomName(c, atom));
    // The input shape's rectangles are relative to the window's own origin, not to the screen.
    auto* input = xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr);
    if (input) {
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(input);
        for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(input); ++i)
            facts.inputShape += QRect(r[i].x, r[i].y, r[i].width, r[i].height);
    }
    std::free(input);
    xcb_disconnect(c);
    return facts;
}

// The windows come in the order the window manager gives them in _NET_CLIENT_LIST_STACKING,
// bottom-most first by EWMH; the list is empty when no connection can be made.
std::vector<unsigned long> Stacking(const WaylandSession& session)
{
    std::vector<unsigned long> windows;
    xcb_connection_t* c = session.Connect();
    if (c == nullptr)
        return windows;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    for (uint32_t w : Words(c, root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW))
        windows.push_back(w);
    xcb_disconnect(c);
    return windows;
}

// The session is made once and its object path kept; later calls return it at once.
std::string WaylandSession::RemoteInput(std::string* why)
{
    if (!remoteSession_.empty())
        return remoteSession_;
    auto fail = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return std::string();
    };
    if (which_ == Compositor::KWin)
        return fail("kwin takes made-up input only from Wayland clients (its fake-input protocol), "
                    "not over D-Bus");
    if (QCoreApplication::instance() == nullptr)
        return fail("D-Bus needs an application object in the test program");
    // Mutter ends a remote desktop session when the connection that made it goes: this one stays
    // for the session's life.
    const QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromStdString("unix:path=" + bus_.string()), BusName(root_, "input"));
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                                QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                                                QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                                QStringLiteral("CreateSession")),
                 QDBus::Block, 10000);
    // An error reply, or an empty one, leaves no session, and mutter's error text is handed back
    // through why.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return fail("mutter made no remote desktop session: " + reply.errorMessage().toStdString());
    remoteSession_ = qdbus_cast<QDBusObjectPath>(reply.arguments().at(0)).path().toStdString();
    // A session that will not start is forgotten, so the next call asks mutter for a new one.
    if (!RemoteCall("Start", {})) {
        remoteSession_.clear();
        return fail("mutter did not start the remote desktop session");
    }
    return remoteSession_;
}

bool WaylandSession::RemoteCall(const char* method, const QVariantList& arguments)
{
    // Works only after RemoteInput has made the session, and finds its connection again by name.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QString::fromStdString(remoteSession_),
        QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), QString::fromLatin1(method));
    call.setArguments(arguments);
    const QDBusMessage reply =
        QDBusConnection(BusName(root_, "input")).call(call, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool WaylandSession::MovePointer(QPoint to)
{
    // Relative moves only (an absolute one needs a screen cast): far past the top-left corner,
    // where the pointer stops, then from there.
    const bool moved =
        RemoteCall("NotifyPointerMotionRelative", {-10.0 * kWidth, -10.0 * kHeight})
        && RemoteCall("NotifyPointerMotionRelative", {double(to.x()), double(to.y())});
    // Gives the motion 100 ms before whatever call comes next.
    std::this_thread::sleep_for(100ms);
    return moved;
}

bool WaylandSession::Click(QPoint at, unsigned button, std::string* why)
{
    if (RemoteInput(why).empty())
        return false;
    // A press followed by a release of the same button, each sent only when everything before it
    // succeeded.
    return MovePointer(at) && RemoteCall("NotifyPointerButton", {int(button), true})
           && RemoteCall("NotifyPointerButton", {int(button), false});
}

bool WaylandSession::Drag(QPoint from, QPoint to, std::string* why)
{
    // 0x110 is the Linux input code of the left mouse button.
    constexpr int kLeft = 0x110, kSteps = 4;
    if (RemoteInput(why).empty() || !MovePointer(from)
        || !RemoteCall("NotifyPointerButton", {kLeft, true}))
        return false;
    bool ok = true;
    // Four equal steps, e.g. from (100,100) to (300,180) each step is (50,20), and the fourth one
    // reaches (300,180).
    const QPointF step = QPointF(to - from) / kSteps;
    for (int i = 0; i < kSteps; ++i) {
        std::this_thread::sleep_for(100ms);
        // The call comes before `&& ok`, so every step is sent even after one has failed.
        ok = RemoteCall("NotifyPointerMotionRelative", {step.x(), step.y()}) && ok;
    }
    std::this_thread::sleep_for(100ms);
    // The button is released even when a step failed, and the result counts both.
    return RemoteCall("NotifyPointerButton", {kLeft, false}) && ok;
}

bool WaylandSession::PressKeys(const std::vector<unsigned>& keysyms, std::string* why)
{
    if (RemoteInput(why).empty())
        return false;
    bool ok = true;
    // Keys go down in the order given and come up in reverse: {Control_L, c} presses Control,
    // presses c, releases c, then releases Control.
    for (unsigned keysym : keysyms)
        ok = RemoteCall("NotifyKeyboardKeysym", {keysym, true}) && ok;
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
        ok = RemoteCall("NotifyKeyboardKeysym", {*it, false}) && ok;
    return ok;
}

std::optional<QImage> WaylandSession::Screenshot(std::string* why) const
{
    auto fail = [why](const std::string& reason) -> std::optional<QImage> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (which_ == Compositor::Mutter)
        return fail("mutter hands its picture out only as a PipeWire screen cast "
                    "(org.gnome.Mutter.ScreenCast); its screenshot interface belongs to the "
                    "shell, which is not part of it");
    if (QCoreApplication::instance() == nullptr)
        return fail("D-Bus needs an application object in the test program");

    const QDBusConnection bus = QDBusConnection::connectToBus(
        QString::fromStdString("unix:path=" + bus_.string()), BusName(root_, "screenshot"));
    if (!bus.isConnected())
        return fail("cannot reach the session bus");
    int fds[2];
    // O_CLOEXEC keeps the pipe's ends from being inherited by children started later.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return fail("pipe failed");
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
        QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureArea"));
    // Asks for the whole screen from (0,0), kWidth by kHeight, with no options, the picture to be
    // written to the pipe's write end.
    call << 0 << 0 << uint(kWidth) << uint(kHeight) << QVariantMap()
         << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    close(fds[1]); // the message holds its own copy
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // On a refusal no picture will come, so the read end is closed here before failing.
        close(fds[0]);
        return fail("kwin refused the screenshot: " + reply.errorMessage().toStdString());
    }
    const QVariantMap result = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    const int width = result.value(QStringLiteral("width")).toInt();
    const int height = result.value(QStringLiteral("height")).toInt();
    const int stride = result.value(QStringLiteral("stride")).toInt();
    // The format number comes from kwin's reply and is taken as a QImage::Format.
    const auto format = QImage::Format(result.value(QStringLiteral("format")).toInt());
    // The picture follows on the pipe, raw (the call's copy of the pipe keeps it open: the size
    // says when it is all there).
    const qsizetype size = qsizetype(stride) * height;
    QByteArray data;
    char buffer[65536];
    // Reads until stride × height bytes have come; each read waits at most 10 s for data.
    while (size > 0 && data.size() < size) {
        pollfd p{fds[0], POLLIN, 0};
        // A timeout or an error on poll ends the reading; the size check below then reports how
        // much came.
        if (poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    close(fds[0]);
    // Zero or negative sizes from the reply, or fewer bytes than expected, count as a failed
    // screenshot.
    if (width <= 0 || height <= 0 || size <= 0 || size > data.size())
        return fail("kwin's screenshot came short: " + std::to_string(data.size()) + " bytes");
    // The picture is returned as RGB32, whatever format kwin reported.
    return QImage(reinterpret_cast<const uchar*>(data.constData()), width, height, stride, format)
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace zentrik::testing
