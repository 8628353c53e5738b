/*
 * Tests that LoadClockSettings fills a ClockSettings plus the seconds and date flags from an
 * IniFile, and that SaveClockPosition and SaveClockMain write their keys. Missing or unreadable
 * values fall back to the clock's own defaults. Saving writes keys in a fixed order and keeps keys
 * already in the file. Each test works in its own TempFolder, so ReadBytes can compare the file
 * byte for byte. A failed write surfaces as ProfileWriteError, and TrimMessage is checked on its
 * own.
 */
#include "settings/clock_settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

using namespace zentrik::settings;
using zentrik::platform::IniFile;
using zentrik::platform::ProfileWriteError;
using zentrik::testing::ReadBytes;
using zentrik::testing::TempFolder;
using zentrik::testing::WriteBytes;

namespace {

// With 1920 as the second field the clock's default left edge is 1690; the table test gets 1136
// from 1366, so it is 230 less in both cases.
const Environment kEnv{"/opt/zentrik", 1920};

TEST(ClockSettingsLoad, WithoutAFileEveryValueIsTheClocksDefault)
{
    TempFolder dir;
    IniFile ini(dir / "Vantor.ini");
    // With no file present every field comes from the clock's defaults, not the panel's.
    ClockLoad load = LoadClockSettings(ini, kEnv);
    const ClockSettings& s = load.Settings;
    EXPECT_EQ(s.FaceLeft, 1690);
    EXPECT_EQ(s.FaceTop, 0);
    EXPECT_EQ(s.FaceWidth, 116);
    EXPECT_EQ(s.FaceHeight, 116);
    EXPECT_EQ(s.Opacity, 155);
    EXPECT_EQ(s.SkinPath, "/opt/zentrik/Clk/Clock1.ksn");
    EXPECT_TRUE(load.ShowSeconds);
    EXPECT_FALSE(load.ShowDate);
    const char* times[] = {"09:19", "09:19", "08:08", "07:00"}; // Vddd, Vccc, Vbbb, Vaaa
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(s.Slots[i].Armed);
        EXPECT_EQ(s.Slots[i].AlarmTime, times[i]);
        EXPECT_EQ(s.Slots[i].AlarmDate, "");
        EXPECT_EQ(s.Slots[i].Message, "");
        EXPECT_EQ(s.Slots[i].FileToOpen, "");
        EXPECT_TRUE(s.Slots[i].Beep);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "Vantor.ini")) << "reading created the file";
}

TEST(ClockSettingsLoad, SlotsTakeTheirKeysWithTheReversedDates)
{
    TempFolder dir;
    // CX "abc" is no number and keeps 1690, while CY "0x10" and Opacity "0xFF" are read as hex,
    // giving 16 and 255. CheckVccc "0x0" is false and CheckVddd "nonsense" keeps its default of
    // true. The quoted VVbbb comes back as "b", so the quotes go before trimming.
    WriteBytes(dir / "Vantor.ini",
               "[Position]\r\nCX=abc\r\nCY=0x10\r\nCW=200\r\nCH=150\r\n"
               "[Main]\r\nOpacity=0xFF\r\nClk=\r\nSec=0\r\nDate=yes\r\n"
               "[vars]\r\n"
               "TimeVaaa=06:01\r\nTimeVbbb=06:02\r\nTimeVccc=06:03\r\nTimeVddd=06:04\r\n"
               "CheckVaaa=0\r\nCheckVbbb=1\r\nCheckVccc=0x0\r\nCheckVddd=nonsense\r\n"
               "CheckAdd1=1\r\nCheckAdd2=0\r\nCheckAdd3=1\r\nCheckAdd4=0\r\n"
               "VVaaa=  a \t\r\nVVbbb=\"  b\x01\"\r\nVVccc=c\r\nVVddd= \t Wake up\x01\r\n"
               "DateVaaa=061924\r\nDateVbbb=070124\r\nDateVccc=\r\nDateVddd=123125\r\n"
               "[direct]\r\nXDirect=/x\r\nYDirect=/y\r\nZDirect=/z\r\nZZDirect=/zz arg\r\n");
    IniFile ini(dir / "Vantor.ini");
    ClockLoad load = LoadClockSettings(ini, kEnv);
    const ClockSettings& s = load.Settings;
    EXPECT_EQ(s.FaceLeft, 1690) << "not a number: the default";
    EXPECT_EQ(s.FaceTop, 16);
    EXPECT_EQ(s.FaceWidth, 200);
    EXPECT_EQ(s.FaceHeight, 150);
    EXPECT_EQ(s.Opacity, 255);
    EXPECT_EQ(s.SkinPath, "") << "present but empty stays empty";
    EXPECT_FALSE(load.ShowSeconds);
    EXPECT_FALSE(load.ShowDate) << "a word is no number: the default";

    struct Row {
        bool armed;
        const char* time;
        const char* date;
        const char* message;
        const char* file;
        bool beep;
    };
    // Slot i takes its date from the slot at 3 - i. Its file and beep keys count from the bottom
    // row, so Vddd reads ZZDirect and CheckAdd4=0, which makes its beep false.
    const Row expected[] = {
        {true, "06:04", "061924", "Wake up", "/zz arg",
         false},                                     // Vddd: DateVaaa, ZZDirect, CheckAdd4
        {false, "06:03", "070124", "c", "/z", true}, // Vccc: DateVbbb
        {true, "06:02", "", "b", "/y", false},       // Vbbb: DateVccc
        {false, "06:01", "123125", "a", "/x", true}, // Vaaa: DateVddd
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(AlarmSlots()[i].Name);
        EXPECT_EQ(s.Slots[i].Armed, expected[i].armed);
        EXPECT_EQ(s.Slots[i].AlarmTime, expected[i].time);
        EXPECT_EQ(s.Slots[i].AlarmDate, expected[i].date);
        EXPECT_EQ(s.Slots[i].Message, expected[i].message);
        EXPECT_EQ(s.Slots[i].FileToOpen, expected[i].file);
        EXPECT_EQ(s.Slots[i].Beep, expected[i].beep);
    }
}

TEST(ClockSettingsSave, PositionAndMainWriteTheirKeysInOrder)
{
    TempFolder dir;
    IniFile ini(dir / "Vantor.ini");
    SaveClockPosition(ini, {-20, 30, 116, 117});
    ClockSettings s;
    s.Opacity = 155;
    s.SkinPath = "/opt/zentrik/Clk/Clock1.ksn";
    // The two flags go to Sec and then Date, so true, false becomes Sec=1, Date=0. The file is
    // created with LF line ends, and Position comes before Main because it was written first.
    SaveClockMain(ini, s, true, false);
    EXPECT_EQ(ReadBytes(dir / "Vantor.ini"),
              "[Position]\nCX=-20\nCY=30\nCW=116\nCH=117\n"
              "[Main]\nOpacity=155\nClk=/opt/zentrik/Clk/Clock1.ksn\nSec=1\nDate=0\n");

    ClockLoad back = LoadClockSettings(ini, kEnv);
    EXPECT_EQ(back.Settings.FaceLeft, -20);
    EXPECT_EQ(back.Settings.FaceHeight, 117);
    EXPECT_EQ(back.Settings.SkinPath, s.SkinPath);
    EXPECT_TRUE(back.ShowSeconds);
    EXPECT_FALSE(back.ShowDate);
}

TEST(ClockSettingsSave, SavingKeepsThePanelsKeys)
{
    TempFolder dir;
    const std::string panel = "[Main]\nOpacity=120\nQQQ=1\n[vars]\nCheckVaaa=1\n";
    WriteBytes(dir / "Vantor.ini", panel);
    IniFile ini(dir / "Vantor.ini");
    ClockSettings s;
    s.Opacity = 99;
    s.SkinPath = "/s.ksn";
    // Opacity is changed in place. The new keys go after QQQ at the end of Main, and the vars
    // section is left untouched.
    SaveClockMain(ini, s, false, true);
    EXPECT_EQ(ReadBytes(dir / "Vantor.ini"),
              "[Main]\nOpacity=99\nQQQ=1\nClk=/s.ksn\nSec=0\nDate=1\n[vars]\nCheckVaaa=1\n");
}

TEST(ClockSettingsSave, FailureRaisesTheWriteError)
{
    TempFolder dir;
    // The parent folder does not exist, so the write fails and the message names the full path.
    IniFile ini(dir / "missing" / "Vantor.ini");
    try {
        SaveClockPosition(ini, {1, 2, 3, 4});
        FAIL() << "no error";
    } catch (const ProfileWriteError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write to " + (dir / "missing" / "Vantor.ini").string());
    }
}

TEST(ClockSettingsMessage, TrimsBlanksAndControlCharacters)
{
    // Blanks and control characters are stripped only from the two ends; the inner \x01 survives.
    // A text of only control characters becomes empty, and multibyte UTF-8 loses only its trailing
    // space.
    EXPECT_EQ(TrimMessage(" \t\x01Hello \x01 world\x1f\x7f"), "Hello \x01 world");
    EXPECT_EQ(TrimMessage("\x02\x03"), "");
    EXPECT_EQ(TrimMessage("Привет "), "Привет");
}

} // namespace
