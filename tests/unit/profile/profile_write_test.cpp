/*
 * Checks WritePrivateProfileString and IniFile writes by comparing the whole file after one write,
 * so each row states exactly which bytes change. A write changes only the key's line, or adds a
 * key line after the section's last key, or adds a new section at the end, and it keeps the
 * line-end style and byte-order mark. Further tests check that line breaks in values and names
 * never add lines, that quoted values read back as written, and that ReadStored and WriteStored
 * carry the file's raw text. The last tests cover file handling: permissions, umask, symbolic
 * links, temporary and lock files, and the typed writers.
 */
#include "platform/profile/profile.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

using namespace zentrik::platform;
using zentrik::testing::ReadBytes;
using zentrik::testing::TempFolder;
using zentrik::testing::WriteBytes;
namespace fs = std::filesystem;

namespace {

// One row: the file before the write, the section, key and value written, and the whole file
// expected after it.
struct WriteCase {
    const char* what;
    std::optional<std::string> before; // nullopt: no file yet
    const char* section;
    const char* key;
    std::string value;
    std::string after;
};

// gtest picks this up when it prints a parameter, so a failing row shows by its name.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.what;
}

const std::string kBom = "\xEF\xBB\xBF";

std::vector<WriteCase> WriteCases()
{
    // A new file uses LF. A rewritten line becomes key=value with the file's own spelling of the
    // key, but a value that reads back the same as the stored one leaves the line untouched. A
    // value in a matching pair of quotes gets one more pair. A new key goes right after the
    // section's last key line, ahead of any blank lines and comments after it, and a new section
    // goes at the end. CR, LF and CRLF in values or names each become one blank, and a NUL ends
    // the value.
    return {
        {"new file gets LF lines", std::nullopt, "Main", "Opacity", "120", "[Main]\nOpacity=120\n"},
        {"empty file", std::string(), "Main", "Opacity", "1", "[Main]\nOpacity=1\n"},
        {"key rewritten in place", "[A]\nk=1\nj=2\n", "A", "k", "9", "[A]\nk=9\nj=2\n"},
        {"rewritten line keeps the file's spelling", "[main]\n  opacity = 5 \n", "Main", "OPACITY",
         "7", "[main]\nopacity=7\n"},
        {"value written as it is, without quotes", "[A]\nk=\"q\"\n", "A", "k", "a b",
         "[A]\nk=a b\n"},
        {"empty value is written", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n"},
        // A value written back unchanged leaves its line (and so the file) as it was.
        {"unchanged value keeps its blanks", "[A]\n  k = 1 \nj=2\n", "A", "K", "1",
         "[A]\n  k = 1 \nj=2\n"},
        // A value that reads back the same is no change: quotes put there by hand stay.
        {"value that reads the same keeps its quotes", "[A]\nk = \"q r\"\n", "A", "k", "q r",
         "[A]\nk = \"q r\"\n"},
        {"value that reads the same keeps its single quotes", "[A]\nk=' x '\n", "A", "k", " x ",
         "[A]\nk=' x '\n"},
        // A value in a matching pair of quotes goes inside one more pair, which the reader takes
        // off again.
        {"quoted value gets one more pair", "[A]\nk = \"q r\"\n", "A", "k", "\"q r\"",
         "[A]\nk=\"\"q r\"\"\n"},
        {"quoted command with arguments", std::nullopt, "A", "k", "\"prog\" \"arg\"",
         "[A]\nk=\"\"prog\" \"arg\"\"\n"},
        {"single-quoted value", std::nullopt, "A", "k", "'it'", "[A]\nk=\"'it'\"\n"},
        {"value of two quotes", std::nullopt, "A", "k", "\"\"", "[A]\nk=\"\"\"\"\n"},
        {"quotes that do not pair stay as they are", std::nullopt, "A", "k", "\"it'",
         "[A]\nk=\"it'\n"},
        {"blanks around the asked names dropped", std::nullopt, " A ", " k ", "1", "[A]\nk=1\n"},
        {"new key after the section's last key", "[A]\nk1=1\n\n;note\n[B]\nx=1\n", "A", "k2", "2",
         "[A]\nk1=1\nk2=2\n\n;note\n[B]\nx=1\n"},
        {"new key after a comment between keys", "[A]\nk1=1\n;c\nk2=2\n[B]\n", "A", "k3", "3",
         "[A]\nk1=1\n;c\nk2=2\nk3=3\n[B]\n"},
        {"new key in a section without keys", "[A]\n\n[B]\nx=1\n", "A", "k", "1",
         "[A]\nk=1\n\n[B]\nx=1\n"},
        {"new key in the last section", "[A]\nk=1\n\n\n", "A", "j", "2", "[A]\nk=1\nj=2\n\n\n"},
        {"new section at the end, no blank line", "[A]\nk=1\n", "B", "x", "2",
         "[A]\nk=1\n[B]\nx=2\n"},
        {"new section after trailing blank lines", "[A]\nk=1\n\n", "B", "x", "2",
         "[A]\nk=1\n\n[B]\nx=2\n"},
        {"new key when the last line has no line end", "[A]\nk=1", "A", "j", "2",
         "[A]\nk=1\nj=2\n"},
        {"new section when the last line has no line end", "[A]\nk=1", "B", "x", "2",
         "[A]\nk=1\n[B]\nx=2\n"},
        {"rewrite of a last line without line end", "[A]\nk=1", "A", "k", "2", "[A]\nk=2"},
        {"CRLF file stays CRLF", "[A]\r\nk=1\r\n", "A", "j", "2", "[A]\r\nk=1\r\nj=2\r\n"},
        {"CRLF file, new section", "[A]\r\nk=1\r\n", "B", "x", "2", "[A]\r\nk=1\r\n[B]\r\nx=2\r\n"},
        {"CRLF file, rewritten key", "[A]\r\nk=1\r\n", "A", "k", "22", "[A]\r\nk=22\r\n"},
        {"byte-order mark kept", kBom + "[A]\nk=1\n", "A", "k", "2", kBom + "[A]\nk=2\n"},
        {"byte-order mark only", kBom, "A", "k", "2", kBom + "[A]\nk=2\n"},
        {"first of duplicate keys written", "[A]\nk=1\nK=2\n", "A", "k", "9", "[A]\nk=9\nK=2\n"},
        {"first of duplicate sections written", "[A]\nk=1\n[B]\n[a]\nj=1\n", "A", "j", "5",
         "[A]\nk=1\nj=5\n[B]\n[a]\nj=1\n"},
        {"odd lines stay byte for byte",
         "junk line\n[A]\n  ; c=1 \t\nno equals\n\t\nk=1\n[broken\n", "A", "k", "2",
         "junk line\n[A]\n  ; c=1 \t\nno equals\n\t\nk=2\n[broken\n"},
        {"key before any section is not the section's key", "k=1\n[A]\n", "A", "k", "2",
         "k=1\n[A]\nk=2\n"},
        // Outside text never adds lines: every CR, LF and CRLF becomes one blank.
        {"CRLF in a value", "[A]\n", "A", "k", "x\r\n[Evil]\r\nk=1", "[A]\nk=x [Evil] k=1\n"},
        {"lone CR and LF in a value", "[A]\n", "A", "k", "a\rb\nc\r\n\nd", "[A]\nk=a b c  d\n"},
        {"line break in a new section's name", "[A]\n", "B\n[C]", "k", "1", "[A]\n[B [C]]\nk=1\n"},
        {"NUL ends the value", "[A]\n", "A", "k", std::string("ab\0cd", 5), "[A]\nk=ab\n"},
    };
}

// An empty fixture that binds WriteCase as the parameter type.
class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyTheKeysLine)
{
    const WriteCase& c = GetParam();
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    // With no before text the path stays absent, so the write must create the file.
    if (c.before)
        WriteBytes(file, *c.before);
    WritePrivateProfileString(c.section, c.key, c.value, file);
    // The whole file is compared, so a stray byte anywhere fails the row.
    EXPECT_EQ(ReadBytes(file), c.after) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Rules, ProfileWrite, ::testing::ValuesIn(WriteCases()));

// Counts the lines that read as keys: the first "=" line per key name in each section.
int KeyLines(const std::string& bytes)
{
    // A line counts when it is not empty, starts with neither [ nor ;, and holds an =; every such
    // line counts, with no grouping by section or name.
    int count = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // CR and LF each end a line, so CRLF yields an empty line between, which the empty check
        // skips: "k=1\r\nj=2" counts 2.
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(pos, end - pos);
        if (!line.empty() && line[0] != '[' && line[0] != ';'
            && line.find('=') != std::string::npos)
            ++count;
        // Steps past the one line-end byte found; at the end of the text the loop stops.
        pos = end + 1;
    }
    return count;
}

TEST(ProfileWriteInjection, LineBreaksInValuesNeverAddKeysOrSections)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    IniFile ini(file);
    // Two keys are written first, so keysBefore is 2.
    ini.WriteString("contrl", "Sobj", "plain");
    ini.WriteString("vars", "VVddd", "first");
    const int keysBefore = KeyLines(ReadBytes(file));

    // Each value holds CR, LF or CRLF breaks that, written as they stand, would form key or
    // section lines of their own.
    const std::vector<std::string> attacks = {
        "x\r\nCheckWin=1", "x\nCheckWin=1\n[Main]\nClk=/bin/evil", "x\rCheckWin=1\r",
        "\n\n\n",          "a\r\n\r\n[contrl]\r\nCheckWin=1\r\n",
    };
    for (const std::string& attack : attacks) {
        // Both keys are overwritten each round, so both writes must fold the breaks into blanks.
        ini.WriteString("contrl", "Sobj", attack);
        ini.WriteString("vars", "VVddd", attack);
        const std::string bytes = ReadBytes(file);
        EXPECT_EQ(KeyLines(bytes), keysBefore) << bytes;
        EXPECT_FALSE(ini.KeyExists("contrl", "CheckWin"));
        EXPECT_FALSE(ini.KeyExists("Main", "Clk"));
        // The value read back carries no line break either.
        EXPECT_EQ(ini.ReadString("contrl", "Sobj", "?").find_first_of("\r\n"), std::string::npos);
    }
}

// Whatever a value begins and ends with, a read gives back exactly what was written (values as
// they can stand on one line: without line breaks, NULs and blanks at either end).
TEST(ProfileWriteRoundTrip, QuotedValuesReadBackAsWritten)
{
    // The values begin or end with matching, unmatched, nested or empty quotes; the last one is
    // longer than the value limit, to check how a quoted value is cut.
    const std::string values[] = {
        "\"prog\" \"arg\"",
        "\"/opt/my player/play\" --loud \"/home/me/wake up.ogg\"",
        "\"Wake up!\"",
        "'single'",
        "\"\"",
        "''",
        "\"\"twice\"\"",
        "\"mixed'",
        "\"",
        "'",
        "\"prog\" arg",
        "arg \"prog\"",
        "plain",
        "",
        "\"" + std::string(3000, 'x') + "\"",
    };
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    IniFile ini(file);
    for (const std::string& value : values) {
        SCOPED_TRACE(value.substr(0, 60));
        ini.WriteString("vars", "VVaaa", value);
        // A read returns the written value cut to kMaxProfileValue; the extra pair of quotes a
        // write puts around a quoted value is taken off again here.
        EXPECT_EQ(ini.ReadString("vars", "VVaaa", "?"), value.substr(0, kMaxProfileValue));
        // Written again as read, the file does not change.
        if (value.size() <= kMaxProfileValue) {
            const std::string before = ReadBytes(file);
            ini.WriteString("vars", "VVaaa", ini.ReadString("vars", "VVaaa", "?"));
            EXPECT_EQ(ReadBytes(file), before);
        }
    }
}

// A stored text is the key's text between the blanks, quotes and all, never cut; written back,
// it stands in the file as it stood, whatever a read would make of it.
TEST(ProfileStoredText, ReadsAndWritesTheTextAsTheFileHoldsIt)
{
    // longText is far beyond the read limit, and withNul holds a NUL that WriteString ends a value
    // at, so both show that stored text is neither cut nor ended.
    const std::string longText(10000, 'm');
    const std::string withNul("ab\0cd", 5);
    TempFolder dir;
    const auto source = dir / "source.ini";
    // ReadStored drops the blanks around q's key and value but keeps its quotes.
    WriteBytes(source, "[vars]\nq = \"q r\" \nlong=" + longText + "\nnul=" + withNul
                           + "\nt=25:99\nempty=\n");
    IniFile from(source);
    EXPECT_EQ(from.ReadStored("vars", "q"), "\"q r\"");
    EXPECT_EQ(from.ReadStored("vars", "long"), longText);
    EXPECT_EQ(from.ReadStored("vars", "nul"), withNul);
    EXPECT_EQ(from.ReadStored("vars", "empty"), "");
    // A missing key or section gives nullopt, which tells it apart from an empty value.
    EXPECT_EQ(from.ReadStored("vars", "missing"), std::nullopt);
    EXPECT_EQ(from.ReadStored("nowhere", "q"), std::nullopt);

    const auto copy = dir / "copy.ini";
    IniFile to(copy);
    // Each stored text goes to a new file: q's quotes get no extra pair, the long text is not cut
    // and the NUL is kept.
    for (const char* key : {"q", "long", "nul", "t", "empty"})
        to.WriteStored("vars", key, *from.ReadStored("vars", key));
    // The new file gets one header and LF lines in write order.
    EXPECT_EQ(ReadBytes(copy),
              "[vars]\nq=\"q r\"\nlong=" + longText + "\nnul=" + withNul + "\nt=25:99\nempty=\n");

    // Written back unchanged, the source keeps its blanks.
    const std::string before = ReadBytes(source);
    // Writing the same text as stored leaves the line as it was, blanks included.
    from.WriteStored("vars", "q", "\"q r\"");
    EXPECT_EQ(ReadBytes(source), before);
    // Line breaks cannot come in this way either.
    to.WriteStored("vars", "t", "1\n[Main]\nClk=/bin/evil");
    // The line breaks are folded into blanks, so no [Main] section appears.
    EXPECT_FALSE(to.KeyExists("Main", "Clk"));
}

TEST(ProfileWriteFile, KeepsPermissionsAndLeavesNothingBehind)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    WriteBytes(file, "[A]\nk=1\n");
    // Sets mode 0640, which both the rewrite and the new-section write below must keep.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WritePrivateProfileString("A", "k", "2", file);
    WritePrivateProfileString("B", "x", "3", file);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // After both writes the folder holds only the file and its lock file; no temporary file stays.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".Vantor.ini.lock", "Vantor.ini"}));
}

TEST(ProfileWriteFile, NewFileTakesTheUmask)
{
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    // The new file's mode is masked by umask 027, giving 0640 here; the old umask is restored at
    // once so later tests run under it.
    mode_t old = ::umask(027);
    WritePrivateProfileString("A", "k", "1", file);
    ::umask(old);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(ProfileWriteFile, WritesThroughASymbolicLinkAndKeepsIt)
{
    TempFolder dir;
    fs::create_directory(dir / "real");
    WriteBytes(dir / "real" / "Vantor.ini", "[A]\nk=1\n");
    fs::create_symlink(dir / "real" / "Vantor.ini", dir / "Vantor.ini");
    // The write goes to the link's target, and the link stays a link instead of being replaced by
    // a regular file.
    WritePrivateProfileString("A", "k", "2", dir / "Vantor.ini");
    EXPECT_TRUE(fs::is_symlink(dir / "Vantor.ini"));
    EXPECT_EQ(ReadBytes(dir / "real" / "Vantor.ini"), "[A]\nk=2\n");
}

TEST(ProfileWriteFile, ReplacesALeftoverTemporaryFile)
{
    // A writer killed between creating its temporary file and the rename leaves it behind.
    TempFolder dir;
    const auto file = dir / "Vantor.ini";
    // A half-written file sits at the writer's temporary name; the write must overwrite it and
    // leave none behind.
    WriteBytes(dir / ".Vantor.ini.tmp", "[A]\nk=half");
    WritePrivateProfileString("A", "k", "1", file);
    EXPECT_EQ(ReadBytes(file), "[A]\nk=1\n");
    EXPECT_FALSE(fs::exists(dir / ".Vantor.ini.tmp"));
}

TEST(ProfileWriteFile, TypedWritersUseTheFileEncodings)
{
    TempFolder dir;
    IniFile ini(dir / "Vantor.ini");
    // Integers are written in decimal and booleans as 1 and 0; an empty string is written as key=
    // with nothing after it, and the key then exists.
    ini.WriteInteger("Main", "Opacity", -5);
    ini.WriteBool("Main", "Sec", true);
    ini.WriteBool("Main", "Date", false);
    ini.WriteString("vars", "DateVaaa", "");
    EXPECT_EQ(ReadBytes(dir / "Vantor.ini"),
              "[Main]\nOpacity=-5\nSec=1\nDate=0\n[vars]\nDateVaaa=\n");
    EXPECT_TRUE(ini.KeyExists("vars", "DateVaaa"));
}

} // namespace
