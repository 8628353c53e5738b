/*
 * Turns the POSIX kit's checked open and read calls into FileRead results whose error text names
 * the file. Both public readers open first, under a size rule, and then hand the open descriptor
 * to ReadOpened. A failure before the descriptor exists is worded "cannot open", and one after it
 * is worded "cannot read". CanonicalResourceFolder produces the real folder path that
 * ReadInsideFolder takes as its first argument.
 */
#include "movie/file_access_p.h"

#include "platform/posix/posix.h"

namespace zentrik::movie {

namespace posix = platform::posix;

namespace {

// Rounds down to whole units. For example, 3,145,727 bytes gives "2 MiB" (3145727 >> 20 = 2), and
// 1,500 bytes gives "1 KiB".
std::string MiB(std::size_t bytes)
{
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB"
                               : std::to_string(bytes >> 10) + " KiB";
}

// Why a file was not read, naming it. `opened`: the failure came after the file was open.
std::string Reason(const std::error_code& ec, const std::string& path, bool opened,
                   std::size_t maxBytes, const std::string& folder = {})
{
    // Known refusals are matched first; any other error code falls through to the generic open or
    // read wording, chosen by `opened`.
    if (ec == posix::Refusal::NotRegular)
        return path + " is not a regular file";
    if (ec == posix::Refusal::TooLarge)
        return path + " is larger than " + MiB(maxBytes);
    if (ec == posix::Refusal::OutsideFolder)
        return path + " lies outside " + folder;
    return (opened ? "cannot read " : "cannot open ") + path;
}

FileRead ReadOpened(const posix::CheckedFile& file, const posix::FileRules& rules,
                    const std::string& path)
{
    std::error_code ec;
    std::optional<std::string> bytes = posix::ReadChecked(file, rules, ec);
    if (!bytes)
        return {std::nullopt, Reason(ec, path, true, rules.MaxBytes)};
    return {std::move(bytes), {}};
}

} // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes)
{
    const posix::FileRules rules{.MaxBytes = maxBytes};
    std::error_code ec;
    const posix::CheckedFile file = posix::OpenRegularFile(path, rules, ec);
    if (!file.fd)
        return {std::nullopt, Reason(ec, path, false, maxBytes)};
    return ReadOpened(file, rules, path);
}

std::optional<std::string> CanonicalResourceFolder(const std::string& folder)
{
    // The empty string and relative paths are rejected before any lookup.
    if (folder.empty() || folder[0] != '/')
        return std::nullopt;
    std::error_code ec;
    std::optional<std::filesystem::path> real = posix::RealPath(folder, ec);
    // The root is rejected after resolution, so a folder such as "/tmp/.." that resolves to "/" is
    // refused too.
    if (!real || *real == "/")
        return std::nullopt;
    struct stat st {};
    // A failed stat and an existing non-directory both give nothing.
    if (posix::Stat(*real, st) || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return real->string();
}

FileRead ReadInsideFolder(const std::string& canonicalFolder, const std::string& path,
                          std::size_t maxBytes)
{
    const posix::FileRules rules{.MaxBytes = maxBytes};
    std::error_code ec;
    const posix::CheckedFile file = posix::OpenRegularFileInside(canonicalFolder, path, rules, ec);
    if (!file.fd)
        return {std::nullopt, Reason(ec, path, false, maxBytes, canonicalFolder)};
    return ReadOpened(file, rules, path);
}

} // namespace zentrik::movie
