// The settings-file engine: Windows profile (INI) files read and written one key at a time.
//
// Reading follows GetPrivateProfileStringA: names compare without regard to case, blanks around
// names and values are not part of them, a value in a matching pair of quotes comes back without
// them, at most 2047 characters come back, and a missing file, section or key gives the caller's
// default with its trailing blanks dropped. Reading never creates or changes the file.
//
// Writing follows WritePrivateProfileStringA: only the line of the key changes (or one line is
// added, with the section header when the section is missing); every other byte stays. What the
// Windows functions give implicitly is made explicit: each write holds an advisory lock for its
// read-modify-write, reaches the disk before it returns, and replaces the file atomically.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zentrik::platform {

// Raised when a key cannot be written; what() is "Unable to write to <path>".
class ProfileWriteError : public std::runtime_error {
public:
    explicit ProfileWriteError(const std::filesystem::path& file);
    const std::filesystem::path& file() const noexcept { return file_; }

private:
    std::filesystem::path file_;
};

// Longest value a read returns: the Windows buffer of 2048 characters less its terminator.
inline constexpr std::size_t kMaxProfileValue = 2047;

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue,
                                    const std::filesystem::path& file);

// Throws ProfileWriteError. A value's line breaks are written as blanks: a value is data and
// can never add lines (keys, sections) to the file.
void WritePrivateProfileString(std::string_view section, std::string_view key,
                               std::string_view value, const std::filesystem::path& file);

// The typed accessors both programs use (the encodings of the settings file).
class IniFile {
public:
    explicit IniFile(std::filesystem::path file) : file_(std::move(file)) {}

    const std::filesystem::path& fileName() const noexcept { return file_; }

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

private:
    std::filesystem::path file_;
};

// The integer rule on its own, for callers that parse texts the same way.
bool ParseProfileInteger(std::string_view text, int& out);

} // namespace zentrik::platform
