#include "companions/uninstall/autorun_entry.h"

#include "platform/paths.h"
#include "platform/posix/posix.h"

#include <system_error>

namespace fs = std::filesystem;

namespace zentrik::companions {
namespace {

// Someone else may have put the entry in place: only a regular file (never through a symbolic
// link, never a FIFO or a device), checked on the open descriptor, and small.
constexpr platform::posix::FileRules kEntryRules{.maxBytes = 64 * 1024, .followLinks = false};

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

fs::path AutorunEntryPath()
{
    return fs::path(platform::ShellFolderPath(platform::ShellFolder::Startup)) / "Zentrik.desktop";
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

} // namespace zentrik::companions
