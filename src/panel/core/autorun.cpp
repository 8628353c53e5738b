#include "panel/core/autorun.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/posix/posix.h"

#include <QStringDecoder>

namespace fs = std::filesystem;

namespace zentrik::panel {

namespace {

bool IsUtf8(std::string_view text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    static_cast<void>(decoded);
    return !decoder.hasError();
}

// The entry file's own escapes for a string value: it is line-based, and a backslash starts an
// escape.
std::string EscapeStringValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 8);
    for (const char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
        }
    }
    return out;
}

} // namespace

std::optional<fs::path> AutorunEntryPath()
{
    const std::string folder = platform::ShellFolderPath(platform::ShellFolder::Startup);
    if (folder.empty())
        return std::nullopt;
    return fs::path(folder) / kAutorunEntryName;
}

std::optional<std::string> QuoteExecArgument(std::string_view argument)
{
    if (!IsUtf8(argument))
        return std::nullopt;
    std::string quoted = "\"";
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\t' && c != '\r') || byte == 0x7f)
            return std::nullopt;
        switch (c) {
        case '"':
        case '`':
        case '$':
        case '\\':
            quoted += '\\';
            quoted += c;
            break;
        // Field codes are expanded after the quotes are undone: a literal "%" is "%%" anywhere.
        case '%': quoted += "%%"; break;
        default: quoted += c; break;
        }
    }
    quoted += '"';
    return EscapeStringValue(quoted);
}

std::optional<std::string> AutorunEntryText(const fs::path& clock)
{
    const std::string program = clock.string();
    std::string exec;
    if (program.find_first_of("=%") == std::string::npos) {
        const std::optional<std::string> quoted = QuoteExecArgument(program);
        if (!quoted)
            return std::nullopt;
        exec = *quoted;
    } else {
        // The program named by an Exec line may not contain "=", and a "%" in it must be written
        // "%%", which launchers that check the program before they expand field codes (GLib's)
        // find no file under: the shell starts it instead, taking its path as an argument, where
        // any character may stand.
        const std::optional<std::string> script = QuoteExecArgument("exec \"$0\"");
        const std::optional<std::string> quoted = QuoteExecArgument(program);
        if (!script || !quoted)
            return std::nullopt;
        exec = "/bin/sh -c " + *script + " " + *quoted;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zentrik\n"
           "Exec="
           + exec
           + "\n"
             "Terminal=false\n";
}

bool WriteAutorunEntry(const fs::path& entry, const fs::path& clock)
{
    const std::optional<std::string> text = AutorunEntryText(clock);
    if (!text) {
        qCWarning(log::panel,
                  "the autorun entry was not written: the path %s cannot be named in an entry",
                  qUtf8Printable(QString::fromLocal8Bit(clock.c_str())));
        return false;
    }
    // The folder may be a link (a configuration folder kept elsewhere is the user's own
    // arrangement), and it holds only this one name of ours. The entry itself is a file of its
    // own: whatever stands in its place, a link above all, is replaced and never written through,
    // so a planted link cannot turn OK into a write to another file (~/.profile).
    platform::ForceDirectories(entry.parent_path());
    platform::posix::ReplaceOptions options;
    options.newFileMode = 0644;
    options.sync = true;
    options.keepModeAndOwner = false;
    if (const std::error_code ec = platform::posix::ReplaceFile(entry, *text, options)) {
        qCWarning(log::panel, "the autorun entry %s could not be written: %s", entry.c_str(),
                  ec.message().c_str());
        return false;
    }
    return true;
}

bool RemoveAutorunEntry(const fs::path& entry)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(entry, ec);
    if (status.type() == fs::file_type::not_found)
        return true;
    if (status.type() == fs::file_type::directory) {
        qCWarning(log::panel, "the autorun entry %s is a folder; it is left alone", entry.c_str());
        return false;
    }
    // The name is removed, never what a link points to; a folder swapped in since the look
    // above stays.
    if ((ec = platform::posix::Unlink(entry))) {
        qCWarning(log::panel, "the autorun entry %s could not be removed: %s", entry.c_str(),
                  ec.message().c_str());
        return false;
    }
    return true;
}

} // namespace zentrik::panel
