/*
 * Checks how a desktop autostart entry is read and judged. AutorunProgram takes the first word of
 * Exec in the [Desktop Entry] group, and JudgeAutorunEntry sorts an entry file, measured against
 * the install folder, into Ours, Stale, Foreign, Unreadable or Absent.
 */
#include "settings/autorun_entry.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace zentrik::companions {
namespace {

namespace fs = std::filesystem;
using namespace zentrik::settings;
using testing::TempFolder;
using testing::WriteBytes;

TEST(AutorunEntryTest, ProgramIsTheFirstWordOfExecInTheMainGroup)
{
    struct Case {
        const char* text;
        const char* program;
    };
    // Blanks around "=", CRLF endings, quoted words and escapes undone at two levels are all
    // covered. Other groups, TryExec and the localized Exec[de] are ignored, and an unterminated
    // quote yields no program.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/opt/z/Vantor\n", "/opt/z/Vantor"},
        {"[Desktop Entry]\nExec = /opt/z/Vantor --x %u\n", "/opt/z/Vantor"},
        {"[Desktop Entry]\r\nExec=/opt/z/Vantor\r\n", "/opt/z/Vantor"},
        {"[Desktop Entry]\nExec=\"/home/a b/Zentrik/Vantor\"\n", "/home/a b/Zentrik/Vantor"},
        {"[Desktop Entry]\nExec=\"/x/q\\\\\"uote/Vantor\" -a\n", "/x/q\"uote/Vantor"},
        // "\\s" is a blank before the quoting rules: unquoted, it ends the word.
        {"[Desktop Entry]\nExec=/a\\sb/Vantor\n", "/a"},
        {"[Desktop Entry]\nTryExec=/t\nExec[de]=/de\nExec=/real\n", "/real"},
        {"[Desktop Action x]\nExec=/action\n[Desktop Entry]\nExec=/main\n", "/main"},
        {"[Desktop Entry]\nName=Zentrik\n[Other]\nExec=/other\n", ""},
        {"[Desktop Entry]\nExec=\"/unterminated\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AutorunProgram(c.text), c.program);
    }
}

// Ours through a launcher link, stale when the program is gone, foreign when it lives
// elsewhere; anything that is not a plain small file is left alone.
TEST(AutorunEntryTest, VerdictsOnRealFiles)
{
    TempFolder temp;
    const fs::path folder = temp / "prefix/lib/zentrik";
    fs::create_directories(folder);
    fs::create_directories(temp / "prefix/bin");
    fs::create_directories(temp / "other");
    WriteBytes(folder / "Vantor", "x");
    WriteBytes(temp / "other/Vantor", "x");
    // The relative link in prefix/bin resolves into the install folder, so an Exec naming the link
    // still counts as ours.
    fs::create_symlink("../lib/zentrik/Vantor", temp / "prefix/bin/vantor");
    const fs::path entry = temp / "Zentrik.desktop";
    auto judge = [&](const std::string& exec) {
        fs::remove(entry);
        WriteBytes(entry, "[Desktop Entry]\nType=Application\nExec=" + exec + "\n");
        return JudgeAutorunEntry(entry, folder);
    };
    EXPECT_EQ(judge((folder / "Vantor").string()), AutorunVerdict::Ours);
    EXPECT_EQ(judge((temp / "prefix/bin/vantor").string()), AutorunVerdict::Ours);
    EXPECT_EQ(judge((temp / "gone/Vantor").string()), AutorunVerdict::Stale);
    EXPECT_EQ(judge((temp / "other/Vantor").string()), AutorunVerdict::Foreign);
    // A bare name with no folder cannot be checked against the install folder.
    EXPECT_EQ(judge("Vantor"), AutorunVerdict::Unreadable); // no absolute program
    fs::remove(entry);
    EXPECT_EQ(JudgeAutorunEntry(entry, folder), AutorunVerdict::Absent);

    WriteBytes(temp / "real.desktop", "[Desktop Entry]\nExec=" + (folder / "Vantor").string());
    // The entry is itself a link to an entry naming our program, yet it is refused as not a plain
    // file.
    fs::create_symlink(temp / "real.desktop", entry);
    EXPECT_EQ(JudgeAutorunEntry(entry, folder), AutorunVerdict::Unreadable);
    fs::remove(entry);
    // A named pipe would block a plain read, so it must be refused before any read is tried.
    ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    EXPECT_EQ(JudgeAutorunEntry(entry, folder), AutorunVerdict::Unreadable); // and no hang
    fs::remove(entry);
    // Padding past 70 KiB makes the entry too large, even though its first lines name our program.
    WriteBytes(entry, "[Desktop Entry]\nExec=" + (folder / "Vantor").string() + "\n"
                          + std::string(70 * 1024, '#'));
    EXPECT_EQ(JudgeAutorunEntry(entry, folder), AutorunVerdict::Unreadable);
}

} // namespace
} // namespace zentrik::companions
