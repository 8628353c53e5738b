/*
 * Checks GetPrivateProfileString and IniFile reads against a table of rules. Each row writes its
 * bytes to a fresh temporary folder, reads one key and compares the result with the expected text,
 * then checks that the file's bytes are untouched. The rows cover name case, blanks, quote
 * stripping on values and defaults, duplicate keys and sections, comments, line ends, the
 * byte-order mark and the 2047-byte value cap. Separate tests cover a missing file, a folder in
 * the file's place and an over-long default. Others check that a read sees every change at once,
 * including one that keeps size and modification time, and the process's own writes.
 */
#include "platform/profile/profile.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zentrik::platform;
using zentrik::testing::ReadBytes;
using zentrik::testing::TempFolder;
using zentrik::testing::WriteBytes;

namespace {

// One row of the table: the file's bytes, the asked section and key, the default, and the text the
// read must return; what names the row.
struct ReadCase {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    const char* fallback;
    std::string expected;
};

// gtest picks this up when it prints a parameter, so a failing row shows by its name instead of
// its bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.what;
}

const std::string kBom = "\xEF\xBB\xBF";

std::vector<ReadCase> ReadCases()
{
    // Only a matching pair of quotes at both ends comes off. A value is cut to 2047 bytes, and
    // when the cut falls inside a UTF-8 character, the whole character goes: 2046 v's followed by
    // a two-byte Ж leave 2046 v's.
    return {
        {"plain key", "[Main]\nOpacity=120\n", "Main", "Opacity", "x", "120"},
        {"names ignore case", "[MAIN]\nOPACITY=7\n", "main", "opacity", "x", "7"},
        {"blanks around key and value", "[Main]\n  Opacity \t=  120  \t\n", "Main", "Opacity", "x",
         "120"},
        {"blanks inside the brackets", "[  Main  ]\nk=1\n", "Main", "k", "x", "1"},
        {"blanks around the asked names", "[Main]\nk=1\n", " Main ", " k\t", "x", "1"},
        {"blanks inside a value stay", "[A]\nk= a  b \n", "A", "k", "x", "a  b"},
        {"double quotes dropped", "[A]\nk=\"  quoted \"\n", "A", "k", "x", "  quoted "},
        {"single quotes dropped", "[A]\nk='it'\n", "A", "k", "x", "it"},
        {"mixed quotes kept", "[A]\nk=\"it'\n", "A", "k", "x", "\"it'"},
        {"lone quote kept", "[A]\nk=\"\n", "A", "k", "x", "\""},
        {"empty quotes give empty", "[A]\nk=\"\"\n", "A", "k", "x", ""},
        {"inner quotes kept", "[A]\nk=a\"b\"\n", "A", "k", "x", "a\"b\""},
        {"present but empty", "[vars]\nDateVaaa=\n", "vars", "DateVaaa", "def", ""},
        {"equals sign in the value", "[A]\nk=a=b\n", "A", "k", "x", "a=b"},
        {"missing key: default", "[A]\nk=1\n", "A", "j", "dflt", "dflt"},
        {"missing section: default", "[A]\nk=1\n", "B", "k", "dflt", "dflt"},
        // As the Windows reader: trailing spaces go, a tab stays; a quoted default loses its quotes.
        {"default loses trailing spaces only", "[A]\n", "A", "k", "dflt \t ", "dflt \t"},
        {"default loses trailing spaces", "[A]\n", "A", "k", "dflt   ", "dflt"},
        {"quoted default", "[A]\n", "A", "k", "\"a b\"  ", "a b"},
        {"single-quoted default", "[A]\n", "A", "k", "'x'", "x"},
        {"unmatched quotes of a default stay", "[A]\n", "A", "k", "\"x'", "\"x'"},
        {"lone quote default stays", "[A]\n", "A", "k", "\"", "\""},
        {"default keeps leading blanks", "[A]\n", "A", "k", "  dflt", "  dflt"},
        {"first of duplicate keys", "[A]\nk=1\nK=2\n", "A", "k", "x", "1"},
        {"first of duplicate sections", "[A]\nk=1\n[a]\nk=2\n", "A", "k", "x", "1"},
        {"key only in a later duplicate section", "[A]\nj=1\n[B]\n[A]\nk=2\n", "A", "k", "x", "x"},
        {"key of the next section not taken", "[A]\n[B]\nk=1\n", "A", "k", "x", "x"},
        {"comment line is no key", "[A]\n;k=1\n", "A", "k", "x", "x"},
        {"indented comment is no key", "[A]\n  ; k=1\nk=2\n", "A", "k", "x", "2"},
        {"line without equals is no key", "[A]\nk\nk=3\n", "A", "k", "x", "3"},
        {"key before any section unreachable", "k=1\n[A]\n", "A", "k", "x", "x"},
        {"bracket without close is no section", "[A\nk=1\n[B]\n", "A", "k", "x", "x"},
        {"CRLF lines", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "x", "w"},
        {"CRLF value has no CR", "[A]\r\nk=v\r\n", "A", "k", "x", "v"},
        {"byte-order mark", kBom + "[A]\nk=v\n", "A", "k", "x", "v"},
        {"byte-order mark with CRLF", kBom + "[A]\r\nk=v\r\n", "A", "k", "x", "v"},
        {"no line end at the end", "[A]\nk=last", "A", "k", "x", "last"},
        {"UTF-8 value as it is", "[A]\nk=Привет\n", "A", "k", "x", "Привет"},
        {"value at the limit", "[A]\nk=" + std::string(2047, 'v') + "\n", "A", "k", "x",
         std::string(2047, 'v')},
        {"longer value cut", "[A]\nk=" + std::string(3000, 'v') + "\n", "A", "k", "x",
         std::string(2047, 'v')},
        {"cut never splits a character", "[A]\nk=" + std::string(2046, 'v') + "Ж\n", "A", "k", "x",
         std::string(2046, 'v')},
    };
}

// An empty fixture that binds ReadCase as the parameter type.
class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, ReturnsWhatTheWindowsReaderReturns)
{
    const ReadCase& c = GetParam();
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WriteBytes(file, c.file);
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, c.fallback, file), c.expected) << c.what;
    // Reading leaves the file as it was.
    EXPECT_EQ(ReadBytes(file), c.file);
}

// Each row becomes a test of its own under the Rules prefix.
INSTANTIATE_TEST_SUITE_P(Rules, ProfileRead, ::testing::ValuesIn(ReadCases()));

TEST(ProfileReadFile, MissingFileGivesDefaultAndIsNotCreated)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    // A missing file still gives the default, with its trailing spaces dropped.
    EXPECT_EQ(GetPrivateProfileString("Main", "Clk", "/p/Clk/Clock1.ksn  ", file),
              "/p/Clk/Clock1.ksn");
    IniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("Main", "Opacity", 155), 155);
    EXPECT_FALSE(ini.KeyExists("Main", "Opacity"));
    // Neither reader creates the file.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "a read made a lock or other file";
}

// A default over the limit is cut like a value: 3000 bytes give 2047.
TEST(ProfileReadFile, DefaultLongerThanTheLimitIsCut)
{
    TempFolder dir;
    EXPECT_EQ(GetPrivateProfileString("A", "k", std::string(3000, 'd'), dir / "none.ini"),
              std::string(2047, 'd'));
}

TEST(ProfileReadFile, FolderInPlaceOfTheFileReadsAsMissing)
{
    TempFolder dir;
    // A directory at the file's path gives the default rather than an error.
    std::filesystem::create_directory(dir / "Vantor.ini");
    EXPECT_EQ(GetPrivateProfileString("A", "k", "d", dir / "Vantor.ini"), "d");
}

// A change to the file is seen by the next read, even when it keeps the size and the
// modification time (only the change time tells), so a cached parse is never served stale.
TEST(ProfileReadFile, SeesChangesThatKeepSizeAndModificationTime)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WriteBytes(file, "[A]\nk=1\n");
    // utimensat takes the access time first and the modification time second; both are set to one
    // fixed time in the past.
    timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "1");
    // A second read gives any cache a chance to serve a kept parse.
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "1");

    WriteBytes(file, "[A]\nk=2\n"); // same size, rewritten in place
    // With the times set back again, only the inode's change time differs, so a cache keyed on
    // size and modification time would still return 1.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "2");

    // Replaced by another file of the same size whose times were set back as well.
    WriteBytes(dir / "other", "[A]\nk=3\n");
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "other").c_str(), old, 0), 0);
    // The rename puts a different inode at the path, with the same size and times as the old one.
    std::filesystem::rename(dir / "other", file);
    EXPECT_EQ(GetPrivateProfileString("A", "k", "", file), "3");
}

TEST(ProfileReadFile, SeesOwnWritesAtOnce)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    // Each write flips the value between 0 and 1, so a read that missed a write would return the
    // previous value.
    for (int i = 0; i < 20; ++i) {
        WritePrivateProfileString("A", "k", std::to_string(i % 2), file);
        ASSERT_EQ(GetPrivateProfileString("A", "k", "", file), std::to_string(i % 2));
    }
}

} // namespace
