// Which window system the programs' windows go to inside a Wayland session.
#include "desktop.h"
#include "platform/log.h"

#include <QByteArray>

#include <cstring>

namespace zentrik::x11 {

namespace {

// A variable set to the empty string counts as unset.
bool Set(const char* name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

bool NamesPlatform(int argc, char** argv)
{
    // The loop starts at 1 to skip the program's name; only a separate "-platform" or "--platform"
    // argument counts.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

} // namespace

PlatformArguments::PlatformArguments(int argc, char** argv) : arguments_(argv, argv + argc)
{
    const bool waylandSession =
        Set("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    const QByteArray named = qgetenv("QT_QPA_PLATFORM");
    // When QT_QPA_PLATFORM is set it decides: "xcb" gives false and "wayland;xcb" gives true. When
    // it is unset, the session decides.
    const bool qtWouldPickWayland = named.isEmpty() ? waylandSession : named.contains("wayland");
    if (qtWouldPickWayland && !NamesPlatform(argc, argv)) {
        if (Set("DISPLAY")) {
            const auto afterProgram =
                arguments_.empty() ? arguments_.end() : arguments_.begin() + 1;
            arguments_.insert(afterProgram, {std::string("-platform"), std::string("xcb")});
            qCInfo(log::x11, "a Wayland session: the windows are shown through XWayland on %s",
                   qgetenv("DISPLAY").constData());
        } else {
            qCWarning(log::x11,
                      "a Wayland session without an X display (XWayland): the windows cannot be "
                      "placed, kept above the others or let clicks through");
        }
    }
    // The pointers are built only after the insert, because growing the vector moves the strings
    // and their data pointers with them.
    for (std::string& argument : arguments_)
        pointers_.push_back(argument.data());
    // argc_ is counted before the terminating nullptr, since argc excludes it.
    argc_ = int(arguments_.size());
    pointers_.push_back(nullptr);
}

} // namespace zentrik::x11
