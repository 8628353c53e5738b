// The window directory: one entry file per publishing process in <runtime folder>/windows,
// named "<pid>-<start time>.win", beside that process's socket "<pid>-<start time>.sock".
// The start time in the names keeps a process that reuses a dead one's pid from being taken for
// it, and keeps a reader that removes a dead entry from removing its successor's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zentrik::platform::directory {

struct Window {
    std::uint32_t Id = 0;
    std::uint32_t Parent = 0; // 0 for a top-level window
    std::string ClassName;
    std::string Caption;
    std::optional<bool> Checked; // a check box's state; nothing for other windows
    // The caption changes too often to be kept here: ask the owner (WM_GETTEXT). `Caption` is
    // one it had, for when the owner cannot answer.
    bool Changing = false;
};

struct Entry {
    pid_t Pid = 0;
    std::uint64_t Start = 0;
    std::vector<Window> Windows; // a top-level window is followed by its children in tab order
};

// <runtime folder>/windows, created with mode 0700; nothing when it cannot be used (the log says
// why).
std::optional<std::filesystem::path> Folder();
std::filesystem::path EntryPath(const std::filesystem::path& folder, pid_t pid,
                                std::uint64_t start);
std::filesystem::path SocketPath(const std::filesystem::path& folder, pid_t pid,
                                 std::uint64_t start);

// True while the process with this pid is the one that started at `start` (see
// posix::ProcessStartTime).
bool OwnerAlive(pid_t pid, std::uint64_t start);

std::string Serialize(const Entry& entry);
std::optional<Entry> Parse(std::string_view text);

// Replaces the entry file at once (temporary file, then rename), so a reader sees the old or the
// new entry, never a torn one. False when it cannot be written.
bool Write(const std::filesystem::path& folder, const Entry& entry);
void Remove(const std::filesystem::path& folder, pid_t pid, std::uint64_t start);

// The entries of live owners, ordered by pid; entries (and sockets) of dead owners are removed.
std::vector<Entry> LiveEntries();

// Whole texts compared without regard to case, as window lookups compare class and caption.
bool SameText(std::string_view a, std::string_view b);

} // namespace zentrik::platform::directory
