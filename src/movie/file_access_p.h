// Reading files a movie names, all of them hostile: regular files only, told by the descriptor we
// opened (never by a name that can change in between), opened without blocking, and bounded in
// size. Resources are read only from inside one folder, checked on real paths. The checks are the
// POSIX kit's; this puts its answers in the words a movie's load error uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zentrik::movie {

struct FileRead {
    std::optional<std::string> Bytes; // nothing on failure
    std::string Error;                // why, naming the file
};

// The whole content of the regular file at `path`, at most `maxBytes`. A FIFO, device, socket or
// folder is refused without waiting for it.
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes);

// The folder skin resources may come from, as its real path. Nothing for a folder that does not
// exist, is not absolute, or is the root (which would admit every file).
std::optional<std::string> CanonicalResourceFolder(const std::string& folder);

// Reads the file `path` (absolute, already decoded) if it lies inside `canonicalFolder` once every
// link and ".." is resolved; checked again on the opened descriptor, so a link swapped in between
// cannot lead outside.
FileRead ReadInsideFolder(const std::string& canonicalFolder, const std::string& path,
                          std::size_t maxBytes);

} // namespace zentrik::movie
