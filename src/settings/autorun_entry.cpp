#include "settings/autorun_entry.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/posix/posix.h"

#include <QStringDecoder>

#include <system_error>

namespace fs = std::filesystem;

namespace zentrik::settings {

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

// Someone else may have put the entry in place: only a regular file (never through a symbolic
// link, never a FIFO or a device), checked on the open descriptor, and small.
constexpr platform::posix::FileRules kEntryRules{.MaxBytes = 64 * 1024, .FollowLinks = false};

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The escapes of a desktop entry's string values.
std::string Unescape(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += value[i];
        }
    }
    return out;
}

// A directory that holds `path` (after both are made absolute and normal).
bool IsInside(const fs::path& path, const fs::path& folder)
{
    const fs::path p = path.lexically_normal();
    const fs::path f = folder.lexically_normal();
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty())
            continue; // a trailing separator
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return true;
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
        qCWarning(log::profile,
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
    options.NewFileMode = 0644;
    options.Sync = true;
    options.KeepModeAndOwner = false;
    if (const std::error_code ec = platform::posix::ReplaceFile(entry, *text, options)) {
        qCWarning(log::profile, "the autorun entry %s could not be written: %s", entry.c_str(),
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
        qCWarning(log::profile, "the autorun entry %s is a folder; it is left alone",
                  entry.c_str());
        return false;
    }
    // The name is removed, never what a link points to; a folder swapped in since the look
    // above stays.
    if ((ec = platform::posix::Unlink(entry))) {
        qCWarning(log::profile, "the autorun entry %s could not be removed: %s", entry.c_str(),
                  ec.message().c_str());
        return false;
    }
    return true;
}

std::string AutorunProgram(std::string_view text)
{
    bool inMainGroup = false;
    std::string_view exec;
    bool found = false;
    while (!text.empty() && !found) {
        const std::size_t end = text.find('\n');
        std::string_view line = TrimBlanks(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || !line.starts_with("Exec"))
            continue;
        std::string_view rest = TrimBlanks(line.substr(4));
        if (!rest.starts_with('='))
            continue; // "ExecSomething=" or a localised key
        exec = TrimBlanks(rest.substr(1));
        found = true;
    }
    if (!found)
        return {};
    const std::string value = Unescape(exec);
    std::string program;
    if (!value.empty() && value.front() == '"') {
        for (std::size_t i = 1; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                program += value[++i];
                continue;
            }
            if (value[i] == '"')
                return program;
            program += value[i];
        }
        return {}; // an unterminated quote is no command
    }
    return value.substr(0, value.find_first_of(" \t"));
}

AutorunVerdict JudgeAutorunEntry(const fs::path& entry, const fs::path& programFolder)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(entry, ec);
    if (ec || status.type() == fs::file_type::not_found)
        return AutorunVerdict::Absent;
    const std::optional<std::string> text =
        platform::posix::ReadRegularFile(entry, kEntryRules, ec);
    if (!text)
        return AutorunVerdict::Unreadable;
    const std::string program = AutorunProgram(*text);
    if (program.empty() || program.front() != '/')
        return AutorunVerdict::Unreadable;
    if (!fs::exists(program, ec))
        return AutorunVerdict::Stale;
    // Through links (a launcher in bin/) to the real program.
    const fs::path real = fs::canonical(program, ec);
    const fs::path folder = fs::weakly_canonical(programFolder, ec);
    if (IsInside(real.empty() ? fs::path(program) : real, folder))
        return AutorunVerdict::Ours;
    return AutorunVerdict::Foreign;
}

} // namespace zentrik::settings
