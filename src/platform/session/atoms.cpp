#include "platform/session/atoms.h"

#include "platform/paths.h"
#include "platform/session/atoms_table_p.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zentrik::platform {
namespace {

constexpr std::size_t MaxNameLength = 255;

// "#123" names an integer atom: the number itself, never stored in the table.
std::optional<Atom> IntegerAtom(std::string_view name)
{
    if (name.size() < 2 || name.front() != '#')
        return std::nullopt;
    unsigned value = 0;
    const char* first = name.data() + 1;
    const char* last = name.data() + name.size();
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last)
        return Atom{0}; // looks like one but is not a number: invalid
    if (value == 0 || value >= FirstStringAtom)
        return Atom{0};
    return static_cast<Atom>(value);
}

bool ValidName(std::string_view name)
{
    return !name.empty() && name.size() <= MaxNameLength
           && name.find('\0') == std::string_view::npos;
}

// Holds the table's lock for one read-modify-write. The lock lives on a file of its own because
// the table file itself is replaced by rename on every change.
class TableLock {
public:
    explicit TableLock(const fs::path& folder)
    {
        fd_ = ::open((folder / "atoms.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                     0600);
        if (fd_ < 0)
            return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~TableLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // closing drops the flock
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

std::string ReadWhole(const fs::path& file, bool& missing)
{
    missing = false;
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        missing = true;
        return {};
    }
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // A sane table is at most 16384 entries of some 270 bytes.
        if (text.size() > (16u << 20))
            break;
    }
    ::close(fd);
    return text;
}

bool WriteAtomically(const fs::path& folder, const std::string& text)
{
    std::string temp = (folder / "atoms.XXXXXX").string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), (folder / "atoms").c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Runs `change` on the session's table under its lock and stores the table when `change`
// reports that it changed it. A table that cannot be parsed is taken as empty and is replaced
// by a good one at once, so one torn or foreign file never blocks the programs for a session.
// The start time of a live process (field 22 of /proc/<pid>/stat); nothing for a process that
// is gone or has ended and waits to be reaped.
std::optional<unsigned long long> StartTimeOf(long pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    std::string_view stat(buffer, static_cast<std::size_t>(n));
    std::size_t close = stat.rfind(')'); // the name in parentheses may hold anything
    if (close == std::string_view::npos || close + 2 >= stat.size())
        return std::nullopt;
    stat.remove_prefix(close + 2);
    if (stat.front() == 'Z' || stat.front() == 'X')
        return std::nullopt;
    // Fields after the name: state is field 3, start time field 22.
    for (int field = 3; field < 22; ++field) {
        std::size_t space = stat.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        stat.remove_prefix(space + 1);
    }
    unsigned long long start = 0;
    auto [end, ec] = std::from_chars(stat.data(), stat.data() + stat.size(), start);
    if (ec != std::errc())
        return std::nullopt;
    return start;
}

std::optional<AtomOwner> Self()
{
    long pid = ::getpid();
    auto start = StartTimeOf(pid);
    if (!start)
        return std::nullopt;
    return AtomOwner{pid, *start};
}

bool Alive(const AtomOwner& owner)
{
    auto start = StartTimeOf(owner.pid);
    return start && *start == owner.start;
}

template <typename Change>
auto WithTable(Change&& change)
    -> decltype(change(std::declval<AtomTable&>(), std::declval<bool&>()))
{
    using Result = decltype(change(std::declval<AtomTable&>(), std::declval<bool&>()));
    fs::path folder;
    try {
        folder = RuntimeFolder();
    } catch (const std::exception&) {
        return Result{};
    }
    TableLock lock(folder);
    if (!lock.held())
        return Result{};

    bool missing = false;
    std::string text = ReadWhole(folder / "atoms", missing);
    AtomTable table;
    bool changed = false;
    if (!missing && !table.parse(text)) {
        table = AtomTable{};
        changed = true;
    }
    Result result = change(table, changed);
    if (changed && !WriteAtomically(folder, table.serialize()))
        return Result{};
    return result;
}

} // namespace

Atom GlobalAddAtom(std::string_view name)
{
    if (auto integer = IntegerAtom(name))
        return *integer;
    if (!ValidName(name))
        return 0;
    return WithTable([&](AtomTable& table, bool& changed) -> Atom {
        Atom atom = table.add(name);
        changed = changed || atom != 0;
        return atom;
    });
}

Atom GlobalFindAtom(std::string_view name)
{
    if (auto integer = IntegerAtom(name))
        return *integer;
    if (!ValidName(name))
        return 0;
    return WithTable([&](AtomTable& table, bool&) -> Atom { return table.find(name); });
}

Atom GlobalDeleteAtom(Atom atom)
{
    if (atom == 0)
        return 0;
    if (atom < FirstStringAtom)
        return 0; // integer atoms are not counted; deleting one always succeeds
    bool done = WithTable([&](AtomTable& table, bool& changed) -> bool {
        bool removed = table.release(atom);
        changed = changed || removed;
        return removed;
    });
    return done ? 0 : atom;
}

Atom GlobalAddAtomIfAbsent(std::string_view name)
{
    if (IntegerAtom(name) || !ValidName(name))
        return 0;
    const std::optional<AtomOwner> self = Self();
    return WithTable([&](AtomTable& table, bool& changed) -> Atom {
        if (Atom existing = table.find(name); existing != 0) {
            // A marker whose process has died (killed, crashed) marks nothing any more; left
            // alone it would keep every later instance from starting until the session ends.
            const AtomTable::Entry* entry = table.entry(existing);
            if (self && entry != nullptr && entry->owner && !Alive(*entry->owner)) {
                table.claim(existing, *self);
                changed = true;
                return existing;
            }
            return 0;
        }
        Atom atom = table.add(name);
        if (atom != 0 && self)
            table.claim(atom, *self);
        changed = changed || atom != 0;
        return atom;
    });
}

} // namespace zentrik::platform
