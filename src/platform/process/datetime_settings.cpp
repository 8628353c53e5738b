/*
 * Picks a date-and-time settings program. The Tools table is reordered so entries whose desktop
 * appears in XDG_CURRENT_DESKTOP come first, keeping table order within each group. The first
 * program found on PATH gives a quoted command line; the result is empty when none is found.
 */
#include "platform/posix/text.h"
#include "platform/process/process.h"
#include "platform/process/spawn_p.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace zentrik::platform {
namespace {

struct SettingsTool {
    const char* desktop; // as XDG_CURRENT_DESKTOP names it
    const char* program;
    const char* arguments;
};

constexpr SettingsTool Tools[] = {
    {"GNOME", "gnome-control-center", "datetime"},
    {"X-Cinnamon", "cinnamon-settings", "calendar"},
    {"KDE", "systemsettings", "kcm_clock"},
    {"KDE", "kcmshell6", "kcm_clock"},
    {"KDE", "kcmshell5", "clock"},
    {"XFCE", "xfce4-datetime-settings", ""},
    {"MATE", "time-admin", ""},
};

bool Contains(const std::string& desktops, const char* name)
{
    // A colon-separated list, compared without regard to case.
    std::size_t start = 0;
    // The <= also tests the last piece when it is empty. For example, "ubuntu:GNOME" tests
    // "ubuntu" (0..6), then "GNOME" (7..12), and stops once start is 13. An unset variable yields
    // one empty piece, which matches no desktop name.
    while (start <= desktops.size()) {
        std::size_t end = desktops.find(':', start);
        if (end == std::string::npos)
            end = desktops.size();
        if (EqualsNoCase(std::string_view(desktops).substr(start, end - start), name))
            return true;
        start = end + 1;
    }
    return false;
}

std::string CommandLine(const std::string& program, const char* arguments)
{
    // Quoting keeps a path with blanks as one program name for SplitCommandLine. An empty
    // arguments text adds nothing, so MATE gives just the quoted path.
    std::string line = "\"" + program + "\"";
    if (arguments[0] != '\0')
        line += std::string(" ") + arguments;
    return line;
}

} // namespace

std::string DateTimeSettingsCommandLine()
{
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string desktops = current != nullptr ? current : "";
    // Each tool lands in exactly one of the two passes, so the order holds every table entry once;
    // the three KDE tools are tried in table order.
    std::vector<const SettingsTool*> order;
    for (const SettingsTool& t : Tools)
        if (Contains(desktops, t.desktop))
            order.push_back(&t);
    for (const SettingsTool& t : Tools)
        if (!Contains(desktops, t.desktop))
            order.push_back(&t);
    for (const SettingsTool* t : order) {
        detail::Resolved found = detail::FindOnPath(t->program);
        if (found.Error == 0)
            return CommandLine(found.Path.string(), t->arguments);
    }
    return {};
}

} // namespace zentrik::platform
