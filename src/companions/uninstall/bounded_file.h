// Reading a small file that someone else may have put in place: only a regular file (never
// through a symbolic link, never a FIFO or a device), checked on the open descriptor, and only
// up to a size limit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zentrik::companions {

// The whole file; nothing when it is missing, not a regular file, a link, or larger than
// `maxBytes`.
std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& file,
                                                std::size_t maxBytes);

} // namespace zentrik::companions
