/*
 * Checks how ProfileSettingsStore maps an INI profile to clock settings, using a file in a fresh
 * folder made for each test. The tests cover four cases: loading when no file exists, reading keys
 * spread over the [Main], [vars] and [direct] groups, saving position and main options while
 * keeping keys the store does not own, and the error raised when the file cannot be written. Each
 * test writes the raw text itself and builds its own store, so nothing carries over between tests
 * except the file on disk.
 */
#include "clock/clock_state.h"
#include "clock/settings_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zentrik::clock {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
protected:
    SettingsStoreTest()
    {
        // The process id and test name keep parallel runs and different tests from sharing one
        // folder.
        dir = fs::temp_directory_path()
              / ("vantor-store-" + std::to_string(::getpid()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that crashed before the destructor left behind, so every test starts
        // from an empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "Vantor.ini";
    }
    ~SettingsStoreTest() override { fs::remove_all(dir); }

    // Binary mode writes the text byte for byte, so the "\r\n" endings of one test reach the store
    // untranslated.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string Read()
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
    fs::path file;
};

TEST_F(SettingsStoreTest, MissingFileGivesTheClocksDefaultsAndCreatesNothing)
{
    ProfileSettingsStore s(file, "/opt/zentrik", [] { return 1280; });
    settings::ClockLoad l = s.LoadSettings();
    EXPECT_EQ(l.Settings.FaceLeft, 1050);
    EXPECT_EQ(l.Settings.FaceTop, 0);
    EXPECT_EQ(l.Settings.FaceWidth, 116);
    EXPECT_EQ(l.Settings.FaceHeight, 116);
    EXPECT_EQ(l.Settings.Opacity, 155);
    EXPECT_EQ(l.Settings.SkinPath, "/opt/zentrik/Clk/Clock1.ksn");
    EXPECT_TRUE(l.ShowSeconds);
    EXPECT_FALSE(l.ShowDate);
    const std::pair<SlotId, const char*> times[] = {{SlotId::Vaaa, "07:00"},
                                                    {SlotId::Vbbb, "08:08"},
                                                    {SlotId::Vccc, "09:19"},
                                                    {SlotId::Vddd, "09:19"}};
    for (auto [id, time] : times) {
        const settings::AlarmSlot& slot = SlotOf(l.Settings, id);
        EXPECT_TRUE(slot.Armed);
        EXPECT_EQ(slot.AlarmTime, time);
        EXPECT_EQ(slot.AlarmDate, "");
        EXPECT_EQ(slot.Message, "");
        EXPECT_EQ(slot.FileToOpen, "");
        EXPECT_TRUE(slot.Beep);
    }
    // Loading must not write the defaults back: a missing file stays missing.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(SettingsStoreTest, SlotsTakeTheirKeysWithDatesPairedInReverse)
{
    ProfileSettingsStore s(file, "/opt/zentrik", [] { return 1280; });
    // The four DateV keys land on the slots in reverse order (DateVaaa on Vddd … DateVddd on
    // Vaaa), and so do the Direct keys (ZZDirect on Vddd, XDirect on Vaaa). Messages are trimmed,
    // so a blank-only VVddd gives an empty text. Unparsable Opacity keeps its default, and "0x1"
    // counts as a set Date flag.
    Write("[Main]\r\nClk=\r\nSec=0\r\nDate=0x1\r\nOpacity=abc\r\n"
          "[vars]\r\nDateVaaa=061924\r\nDateVbbb=b\r\nDateVccc=c\r\nDateVddd=d\r\n"
          "TimeVddd=06:30\r\nCheckVddd=0\r\nCheckAdd4=0\r\nVVddd=  \t\r\n"
          "VVaaa=  take pills \r\n"
          "[direct]\r\nZZDirect=\"/home/u/a b.txt\"\r\nXDirect=x\r\nYDirect=y\r\nZDirect=z\r\n");
    settings::ClockLoad l = s.LoadSettings();
    // Unlike the missing-file case, an existing but empty Clk key is taken as it stands.
    EXPECT_EQ(l.Settings.SkinPath, ""); // present but empty: no default here
    EXPECT_FALSE(l.ShowSeconds);
    EXPECT_TRUE(l.ShowDate);
    EXPECT_EQ(l.Settings.Opacity, 155);

    const settings::AlarmSlot& d = SlotOf(l.Settings, SlotId::Vddd);
    EXPECT_EQ(d.AlarmDate, "061924");
    EXPECT_EQ(d.AlarmTime, "06:30");
    EXPECT_FALSE(d.Armed);
    EXPECT_FALSE(d.Beep);
    EXPECT_EQ(d.Message, "");
    // The quotes around the path are stripped, and its inner blank is kept.
    EXPECT_EQ(d.FileToOpen, "/home/u/a b.txt");
    EXPECT_EQ(SlotOf(l.Settings, SlotId::Vccc).AlarmDate, "b");
    EXPECT_EQ(SlotOf(l.Settings, SlotId::Vbbb).AlarmDate, "c");
    EXPECT_EQ(SlotOf(l.Settings, SlotId::Vaaa).AlarmDate, "d");
    EXPECT_EQ(SlotOf(l.Settings, SlotId::Vaaa).Message, "take pills");
    EXPECT_EQ(SlotOf(l.Settings, SlotId::Vaaa).FileToOpen, "x");
    EXPECT_EQ(SlotOf(l.Settings, SlotId::Vbbb).FileToOpen, "y");
    EXPECT_EQ(SlotOf(l.Settings, SlotId::Vccc).FileToOpen, "z");
}

TEST_F(SettingsStoreTest, SavesWriteTheirKeysAndKeepTheRest)
{
    ProfileSettingsStore s(file, "/opt/zentrik", [] { return 1280; });
    // Plain "\n" endings and keys the store never writes, in a group it does not touch and in the
    // group it rewrites.
    Write("[contrl]\nBpClk=0\n[Main]\nQQQ=1\n");
    s.SavePosition({-20, 33, 116, 90});
    s.SaveMain(300, "/home/u/Round.KSN", false, true);
    const std::string text = Read();
    // Both foreign keys must survive the two saves beside the new values, including a negative
    // left edge.
    for (const char* line : {"BpClk=0", "QQQ=1", "CX=-20", "CY=33", "CW=116", "CH=90",
                             "Opacity=300", "Clk=/home/u/Round.KSN", "Sec=0", "Date=1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    settings::ClockLoad l = s.LoadSettings();
    EXPECT_EQ(l.Settings.FaceLeft, -20);
    EXPECT_EQ(l.Settings.FaceHeight, 90);
    EXPECT_EQ(l.Settings.Opacity, 300);
}

TEST_F(SettingsStoreTest, UnwritableFolderRaisesTheWriteError)
{
    // The "missing" folder is never created, so the first write fails.
    ProfileSettingsStore s(dir / "missing" / "Vantor.ini", "/opt/zentrik", [] { return 1280; });
    try {
        s.SavePosition({0, 0, 1, 1});
        // Reached only when the save returned without throwing.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // The message names the full path of the file that could not be written.
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + (dir / "missing" / "Vantor.ini").string());
    }
}

} // namespace
} // namespace zentrik::clock
