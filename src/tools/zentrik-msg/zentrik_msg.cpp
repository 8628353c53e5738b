// zentrik-msg: finds windows by class and caption and sends them what a user's click or typing
// would, so the clock can be driven from a shell script.
#include "platform/posix/text.h"
#include "platform/window_layer/windows.h"
#include "settings/command_form.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp = zentrik::platform;

namespace {

constexpr int kDone = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;

namespace form = zentrik::settings::command_form;

const std::string kUsageText =
    std::string(
        "Usage: zentrik-msg COMMAND [ARGUMENTS]\n"
        "\n"
        "Finds a window by class and caption (a control by class and caption under its window)\n"
        "and operates it. Class and caption match as whole texts in any case; a caption of \"-\"\n"
        "matches any caption. A caption is given as list prints it, without the quotes:\n"
        "\\n, \\r, \\t, \\\\, \\\" and \\xHH stand for what they escape (quote it for the shell\n"
        "with '...'). The TEXT of settext is taken as it is.\n"
        "\n"
        "  list                                        windows: class, caption, owner pid;\n"
        "                                              their controls indented below them,\n"
        "                                              a check box followed by its state\n"
        "  press      CLASS CAPTION [CCLASS CCAPTION]   click and wait until it was handled\n"
        "  post-press CLASS CAPTION [CCLASS CCAPTION]   click without waiting\n"
        "  settext    CLASS CAPTION [CCLASS CCAPTION] TEXT\n"
        "                                              set the text (an edit reacts as if typed)\n"
        "  close      CLASS CAPTION                     ask the window to close, wait for it\n"
        "  foreground CLASS CAPTION                     raise and activate the window\n"
        "  pid        CLASS CAPTION [CCLASS CCAPTION]   print the owner's process id\n"
        "  kill       CLASS CAPTION                     end the window's owner at once (SIGKILL)\n"
        "\n"
        "Example: zentrik-msg press ")
    + std::string(form::kClassName) + " '" + std::string(form::kCaption) + "' "
    + std::string(form::kReload.ClassName) + " " + std::string(form::kReload.Caption)
    + "\n"
      "         zentrik-msg press TWinT1 - TButton 'Close    \\nClock   '\n"
      "\n"
      "Exit status: 0 done, 1 window not found (or gone before it was done), 2 usage error.\n";

int Usage(const char* problem)
{
    if (problem != nullptr)
        std::fprintf(stderr, "zentrik-msg: %s\n\n", problem);
    std::fputs(kUsageText.c_str(), stderr);
    return kUsage;
}

// A caption as `list` prints it, without its quotes, names the same window: the escapes it
// writes stand for what they wrote. A backslash that starts no such escape is itself, so a
// caption with a lone backslash (a path) can still be typed as it reads; control characters
// typed as they are still work too.
std::string Unquote(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] != '\\') {
            out += text[i];
        } else if (next == '\\' || next == '"') {
            out += next;
            ++i;
        } else if (next == 'n' || next == 'r' || next == 't') {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
            ++i;
        } else if (next == 'x' && i + 3 < text.size() && zp::HexDigitValue(text[i + 2])
                   && zp::HexDigitValue(text[i + 3])) {
            out += static_cast<char>(*zp::HexDigitValue(text[i + 2]) * 16
                                     + *zp::HexDigitValue(text[i + 3]));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "-" is any caption; anything else is a caption as `list` prints it.
std::optional<std::string> CaptionArg(const char* arg)
{
    if (std::strcmp(arg, "-") == 0)
        return std::nullopt;
    return Unquote(arg);
}

// Quoted, with control characters written as escapes, so a caption with a line break stays
// on one line and blanks at its ends show.
std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

int List()
{
    for (const zp::WindowInfo& window : zp::EnumWindows()) {
        std::printf("%s %s pid %d\n", window.ClassName.c_str(), Quote(window.Caption).c_str(),
                    static_cast<int>(window.Handle.pid));
        for (const zp::WindowInfo& child : window.Children)
            std::printf("    %s %s%s\n", child.ClassName.c_str(), Quote(child.Caption).c_str(),
                        !child.Checked   ? ""
                        : *child.Checked ? " checked"
                                         : " unchecked");
    }
    return kDone;
}

// The window named by args[0..1], or the control named by args[2..3] under it.
zp::HWND Find(const std::vector<const char*>& args, bool control)
{
    const std::optional<std::string> caption = CaptionArg(args[1]);
    zp::HWND window = zp::FindWindow(args[0], caption);
    if (!window || !control)
        return window;
    const std::optional<std::string> childCaption = CaptionArg(args[3]);
    return zp::FindWindowEx(window, zp::HWND{}, args[2], childCaption);
}

int Report(bool ok)
{
    if (!ok)
        std::fprintf(stderr, "zentrik-msg: window not found\n");
    return ok ? kDone : kNotFound;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsageText.c_str(), stdout);
        return kDone;
    }
    const std::vector<const char*> args(argv + 2, argv + argc);
    const std::size_t n = args.size();

    if (command == "list")
        return n == 0 ? List() : Usage("list takes no arguments");

    if (command == "press" || command == "post-press") {
        if (n != 2 && n != 4)
            return Usage("press takes CLASS CAPTION [CHILD-CLASS CHILD-CAPTION]");
        zp::HWND target = Find(args, n == 4);
        if (!target)
            return Report(false);
        return Report(command == "press" ? zp::SendPress(target) : zp::PostPress(target));
    }
    if (command == "settext") {
        if (n != 3 && n != 5)
            return Usage("settext takes CLASS CAPTION [CHILD-CLASS CHILD-CAPTION] TEXT");
        zp::HWND target = Find(args, n == 5);
        if (!target)
            return Report(false);
        if (std::strlen(args[n - 1]) > 64 * 1024)
            return Usage("the text is longer than 64 KiB");
        return Report(zp::SendMessage(target, zp::WM_SETTEXT, 0, 0, args[n - 1]).has_value());
    }
    if (command == "pid") {
        if (n != 2 && n != 4)
            return Usage("pid takes CLASS CAPTION [CHILD-CLASS CHILD-CAPTION]");
        pid_t pid = zp::GetWindowThreadProcessId(Find(args, n == 4));
        if (pid == 0)
            return Report(false);
        std::printf("%d\n", static_cast<int>(pid));
        return kDone;
    }
    if (command == "close" || command == "foreground" || command == "kill") {
        if (n != 2)
            return Usage("this command takes CLASS CAPTION of a top-level window");
        zp::HWND window = Find(args, false);
        if (!window)
            return Report(false);
        if (command == "close")
            return Report(zp::SendMessage(window, zp::WM_CLOSE).has_value());
        if (command == "foreground")
            return Report(zp::SetForegroundWindow(window));
        pid_t pid = zp::GetWindowThreadProcessId(window);
        return Report(pid != 0 && zp::TerminateProcess(pid, 4));
    }
    return Usage(("unknown command: " + std::string(command)).c_str());
}
