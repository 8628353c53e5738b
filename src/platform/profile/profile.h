// The settings-file engine: Windows profile (INI) files read and written one key at a time.
//
// Reading follows GetPrivateProfileStringA: names compare without regard to case (ASCII), blanks
// around names and values are not part of them, a value in a matching pair of double or single
// quotes comes back without them, at most 2047 bytes come back (never half a UTF-8 character),
// and a missing file, section or key gives the caller's default with its trailing spaces (not
// tabs) dropped and one matching pair of quotes taken off. Only the first of duplicate sections
// and keys counts. Lines starting with ";" are comments; a line "[name]" starts a section; a line
// with "=" is a key. Line ends may be LF, CRLF or CR, with or without a UTF-8 byte-order mark.
// Reading never creates or changes a file.
//
// Writing follows WritePrivateProfileStringA: the key's line is rewritten as "name=value" with
// the file's spelling of the name; a new key goes right after the last key of its section; a
// new section goes at the end of the file, right after its last line (no blank line, as the
// Windows functions write it). Every other byte stays, and the file keeps its line ends and
// byte-order mark; a new file gets LF. Unlike the Windows writer, a value that begins and ends
// with a matching pair of quotes ("prog" "arg", 'it') is written inside one more pair of double
// quotes, so that the reader, which takes one pair off (the Windows reader too), gives it back
// exactly. A write that would change nothing (the key already reads as exactly this value,
// whatever blanks and quotes stand around it) leaves the file alone.
//
// What the Windows functions give implicitly is made explicit: each write holds an advisory lock
// (flock on ".<name>.lock" beside the file, made readable by everyone whatever the umask; on the
// folder itself when that file cannot be opened) for its read-modify-write, writes the new
// content to ".<name>.tmp" in the same folder and renames it over the file, so every reader sees
// the new value when the write returns, a writer killed at any moment leaves the file as it was
// before or after one whole write, and two processes writing different keys never lose each
// other's. A store of many keys takes the lock once (ProfileStoreLock) and still replaces the
// file key by key. Getting the file onto the disk (fsync of file and folder) is done once per
// store by FlushPrivateProfile: forty fsyncs for one Apply would stall the panel for half a
// second. The file keeps its permissions and owner; a symbolic link is written through, also one
// whose target does not exist yet.
//
// The file is taken as hostile: it is opened without blocking and used only when the open
// descriptor shows a regular file of at most kMaxProfileFile bytes. Anything else (a FIFO, a
// folder, a huge file, one the user cannot read) reads as missing, with the reason on the
// zentrik.profile log, and cannot be written. A file whose mode has no write bit is refused to
// every user, root included, as Windows refuses a read-only file.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace zentrik::platform {

namespace profile_detail {
struct HeldStore;
} // namespace profile_detail

// Raised when a key cannot be written; what() is "Unable to write to <path>", the text the user
// reads. code() says why: an errno value (ENOSPC for a full disk, EACCES for a read-only file,
// EROFS, EFBIG ...), EINVAL for a name that cannot be written, or a posix::Refusal (the settings
// path is no regular file, the file is larger than kMaxProfileFile, another process held the lock
// too long).
class ProfileWriteError : public std::runtime_error {
public:
    explicit ProfileWriteError(const std::filesystem::path& file, std::error_code reason = {});
    const std::filesystem::path& File() const noexcept { return file_; }
    const std::error_code& code() const noexcept { return code_; }

private:
    std::filesystem::path file_;
    std::error_code code_;
};

// Longest value a read returns: the Windows buffer of 2048 characters less its terminator.
inline constexpr std::size_t kMaxProfileValue = 2047;
// Largest settings file read or written: a larger one reads as missing (with a warning on the
// log) and cannot be written.
inline constexpr std::size_t kMaxProfileFile = 1 << 20;

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue,
                                    const std::filesystem::path& file);

// Throws ProfileWriteError when the file cannot be written (missing folder, read-only file or
// folder, disk full: the old file stays as it was) and for a name that could not be read back
// as itself (empty, a key with "=" or starting with "[" or ";"). Each CR, LF and CRLF in the
// section, key or value is written as one blank: outside text is data and can never add lines
// (keys, sections) to the file.
void WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

// The text of a key as the file holds it, between the blanks around it: quotes and all, never
// cut, a NUL kept. nullopt when the key, its section or a readable file is missing. With
// WritePrivateProfileStored a program keeps a value it cannot show exactly as it found it.
std::optional<std::string> GetPrivateProfileStored(std::string_view section, std::string_view key,
                                                   const std::filesystem::path& file);

// Writes `stored`, a text GetPrivateProfileStored gave, back as it stood: no quotes are added and
// nothing is cut at a NUL (line breaks still become blanks). Throws like
// WritePrivateProfileString.
void WritePrivateProfileStored(std::string_view section, std::string_view key,
                               std::string_view stored, const std::filesystem::path& file);

// Puts the file's current content and name on the disk (fsync of the file and its folder).
// Called at the end of each store; never throws.
void FlushPrivateProfile(const std::filesystem::path& file);

// One store of many keys into one file. From the first write on this thread that changes the
// file until the object goes, the file's write lock stays held, instead of being taken and let go
// at every key. Each key is still written by its own atomic replace, so a writer killed during
// the store leaves the file as it was after its last whole key; other writers (other processes,
// other threads) wait until the store ends and lose nothing. Stores of one file may nest. A
// store that changes nothing takes no lock. It does not flush: FlushPrivateProfile still ends a
// store. Let it go before anything that waits for the user or for another program.
class ProfileStoreLock {
public:
    explicit ProfileStoreLock(const std::filesystem::path& file);
    ~ProfileStoreLock();
    ProfileStoreLock(const ProfileStoreLock&) = delete;
    ProfileStoreLock& operator=(const ProfileStoreLock&) = delete;

private:
    std::unique_ptr<profile_detail::HeldStore> held_;
};

// The typed accessors both programs use (the encodings of the settings file).
class IniFile {
public:
    explicit IniFile(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& FileName() const noexcept { return file_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // Decimal, or hexadecimal for a text longer than two characters that begins with "0x"/"0X";
    // anything that is not an integer gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // Read as an integer; non-zero is true; missing or not an integer gives the default.
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    bool KeyExists(std::string_view section, std::string_view key) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value); // "1" / "0"
    void Flush() { FlushPrivateProfile(file_); }

    // GetPrivateProfileStored and WritePrivateProfileStored.
    std::optional<std::string> ReadStored(std::string_view section, std::string_view key) const;
    void WriteStored(std::string_view section, std::string_view key, std::string_view stored);

private:
    std::filesystem::path file_;
};

// The integer rule on its own, for callers that parse texts the same way.
bool ParseProfileInteger(std::string_view text, int& out);

} // namespace zentrik::platform
