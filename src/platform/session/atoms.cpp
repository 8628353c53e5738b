#include "platform/session/atoms.h"

#include "platform/log.h"
#include "platform/paths.h"
#include "platform/posix/posix.h"
#include "platform/session/atoms_table_p.h"

#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>

namespace fs = std::filesystem;

namespace zentrik::platform {
namespace {

constexpr std::size_t kMaxNameLength = 255;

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
    return !name.empty() && name.size() <= kMaxNameLength
           && name.find('\0') == std::string_view::npos;
}

// A lock or table that another user left in the folder (while it was open to others) is not
// ours to trust: it is set aside and replaced by one of our own.
constexpr posix::FileRules kOwnFile{
    .MaxBytes = 16u << 20, .FollowLinks = false, .OwnedBySelf = true};

// How long a start waits for another process's change of the table: a change takes
// milliseconds, so a lock held this long is held by something that will not let go.
constexpr std::chrono::seconds kLockPatience{5};

// Holds the table's lock for one read-modify-write. The lock lives on a file of its own because
// the table file itself is replaced by rename on every change.
posix::FileLock LockTable(const fs::path& folder)
{
    const fs::path path = folder / "atoms.lock";
    std::error_code ec;
    posix::CheckedFile file;
    for (int attempt = 0; attempt < 2 && !file.fd; ++attempt) {
        posix::FileRules rules = kOwnFile;
        rules.ExtraFlags = O_RDWR | O_CREAT;
        file = posix::OpenRegularFile(path, rules, ec);
        if (!file.fd && ec != std::errc::no_such_file_or_directory) {
            qCWarning(log::session, "setting aside %s (%s)", path.c_str(), ec.message().c_str());
            posix::SetAside(path);
        }
    }
    if (!file.fd) {
        qCWarning(log::session, "cannot open the atom table's lock %s: %s", path.c_str(),
                  ec.message().c_str());
        return {};
    }
    posix::FileLock lock = posix::FileLock::Acquire(std::move(file.fd), LOCK_EX, kLockPatience, ec);
    if (ec)
        qCWarning(log::session, "cannot lock the atom table (%s): %s", path.c_str(),
                  ec == posix::Refusal::LockTimedOut ? "another process has held it for 5 seconds"
                                                     : ec.message().c_str());
    return lock;
}

// The table's text; empty for a missing table and for one we cannot trust (which is then
// replaced by a good one).
std::string ReadTable(const fs::path& file, bool& missing)
{
    std::error_code ec;
    std::optional<std::string> text = posix::ReadRegularFile(file, kOwnFile, ec);
    missing = !text && ec == std::errc::no_such_file_or_directory;
    if (!text && !missing)
        qCWarning(log::session, "ignoring the atom table %s (%s)", file.c_str(),
                  ec.message().c_str());
    return text.value_or(std::string());
}

bool WriteTable(const fs::path& folder, const std::string& text)
{
    posix::ReplaceOptions options;
    options.TempPath = folder / "atoms.tmp";
    options.KeepModeAndOwner = false;
    if (std::error_code ec = posix::ReplaceFile(folder / "atoms", text, options)) {
        qCWarning(log::session, "cannot store the atom table in %s: %s", folder.c_str(),
                  ec.message().c_str());
        return false;
    }
    return true;
}

std::optional<AtomOwner> Self()
{
    const pid_t pid = posix::CurrentProcess();
    const auto start = posix::ProcessStartTime(pid);
    if (!start)
        return std::nullopt;
    return AtomOwner{pid, *start};
}

// A marker's holder still runs: the same process (pid and start time), and as this user. A
// process of another user cannot be one of ours, whatever an entry says.
bool Alive(const AtomOwner& owner)
{
    return posix::ProcessStartTime(static_cast<pid_t>(owner.Pid)) == owner.Start
           && posix::ProcessUser(static_cast<pid_t>(owner.Pid)) == posix::EffectiveUser();
}

void ReportFull()
{
    qCWarning(log::session, "the session's atom table is full: all %u names are taken",
              unsigned{LastStringAtom} - unsigned{FirstStringAtom} + 1);
}

// Runs `change` on the session's table under its lock and stores the table when `change`
// reports that it changed it. A table that cannot be parsed (or trusted) is taken as empty and
// is replaced by a good one at once, so one torn or foreign file never blocks the programs for a
// session.
template <typename Change>
auto WithTable(Change&& change)
    -> decltype(change(std::declval<AtomTable&>(), std::declval<bool&>()))
{
    using Result = decltype(change(std::declval<AtomTable&>(), std::declval<bool&>()));
    const std::optional<fs::path> runtime = RuntimeFolder();
    if (!runtime)
        return Result{}; // the reason is on the log
    const fs::path& folder = *runtime;
    const posix::FileLock lock = LockTable(folder);
    if (!lock.held())
        return Result{};

    bool missing = false;
    std::string text = ReadTable(folder / "atoms", missing);
    AtomTable table;
    bool changed = false;
    if (!missing && !table.Parse(text)) {
        table = AtomTable{};
        changed = true;
    }
    Result result = change(table, changed);
    if (changed && !WriteTable(folder, table.Serialize()))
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
        Atom atom = table.Add(name);
        if (atom == 0)
            ReportFull();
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
    return WithTable([&](AtomTable& table, bool&) -> Atom { return table.Find(name); });
}

Atom GlobalDeleteAtom(Atom atom)
{
    if (atom == 0)
        return 0;
    if (atom < FirstStringAtom)
        return 0; // integer atoms are not counted; deleting one always succeeds
    bool done = WithTable([&](AtomTable& table, bool& changed) -> bool {
        bool removed = table.Release(atom);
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
        if (Atom existing = table.Find(name); existing != 0) {
            // A marker whose process has died (killed, crashed) marks nothing any more; left
            // alone it would keep every later instance from starting until the session ends.
            const AtomTable::Entry* entry = table.EntryOf(existing);
            if (self && entry != nullptr && entry->Owner && !Alive(*entry->Owner)) {
                table.Claim(existing, *self);
                changed = true;
                return existing;
            }
            return 0;
        }
        Atom atom = table.Add(name);
        if (atom == 0)
            ReportFull();
        if (atom != 0 && self)
            table.Claim(atom, *self);
        changed = changed || atom != 0;
        return atom;
    });
}

} // namespace zentrik::platform
