// The settings table against the file's description, written out here on its own.
#include "settings/settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace zentrik::settings;

namespace {

// The root feeds the path defaults such as Clk and AddExec, and the second field feeds the CX
// default.
const Environment kEnv{"/opt/zentrik", 1920};

// Section and key are given as the file spells them, along with the value kind and each program's
// default as the text DefaultText must produce.
struct Expected {
    const char* section;
    const char* key;
    Kind kind;
    const char* panel; // nullptr: Dialdeck never reads it
    const char* clock; // nullptr: Vantor never reads it
};

// Section by section as the description lists them; defaults as texts in the file's encoding.
const std::vector<Expected> kExpected = {
    {"Main", "Opacity", Kind::Integer, "120", "155"},
    {"Main", "Clk", Kind::Text, "/opt/zentrik/Clk/Clock1.ksn", "/opt/zentrik/Clk/Clock1.ksn"},
    {"Main", "Date", Kind::Boolean, "0", "0"},
    {"Main", "Sec", Kind::Boolean, "1", "1"},
    {"Main", "QQQ", Kind::Boolean, "1", nullptr},
    {"contrl", "CheckWin", Kind::Boolean, "0", nullptr},
    {"contrl", "Edelay", Kind::Integer, "2100", nullptr},
    {"contrl", "Sobj", Kind::Text, "", nullptr},
    {"contrl", "Set1", Kind::Text, "", nullptr},
    {"contrl", "Set2", Kind::Text, "", nullptr},
    {"contrl", "HSend1", Kind::Text, "", nullptr},
    {"contrl", "HSend2", Kind::Text, "", nullptr},
    {"contrl", "HSend3", Kind::Text, "", nullptr},
    {"contrl", "BpClk", Kind::Boolean, "1", nullptr},
    {"vars", "CheckVaaa", Kind::Boolean, "1", "1"},
    {"vars", "CheckVbbb", Kind::Boolean, "1", "1"},
    {"vars", "CheckVccc", Kind::Boolean, "1", "1"},
    {"vars", "CheckVddd", Kind::Boolean, "1", "1"},
    {"vars", "CheckAdd1", Kind::Boolean, "1", "1"},
    {"vars", "CheckAdd2", Kind::Boolean, "1", "1"},
    {"vars", "CheckAdd3", Kind::Boolean, "1", "1"},
    {"vars", "CheckAdd4", Kind::Boolean, "1", "1"},
    {"vars", "TimeVddd", Kind::Time, "07:00", "09:19"},
    {"vars", "TimeVccc", Kind::Time, "07:00", "09:19"},
    {"vars", "TimeVbbb", Kind::Time, "21:00", "08:08"},
    {"vars", "TimeVaaa", Kind::Time, "12:00", "07:00"},
    {"vars", "DateVaaa", Kind::Date, "", ""},
    {"vars", "DateVbbb", Kind::Date, "", ""},
    {"vars", "DateVccc", Kind::Date, "", ""},
    {"vars", "DateVddd", Kind::Date, "", ""},
    {"vars", "VVaaa", Kind::Text, "", ""},
    {"vars", "VVbbb", Kind::Text, "", ""},
    {"vars", "VVccc", Kind::Text, "", ""},
    {"vars", "VVddd", Kind::Text, "", ""},
    {"direct", "XDirect", Kind::Text, "", ""},
    {"direct", "YDirect", Kind::Text, "", ""},
    {"direct", "ZDirect", Kind::Text, "", ""},
    {"direct", "ZZDirect", Kind::Text, "", ""},
    {"Position", "X", Kind::Integer, "12", nullptr},
    {"Position", "Y", Kind::Integer, "93", nullptr},
    {"Position", "W", Kind::Integer, "639", nullptr},
    {"Position", "H", Kind::Integer, "454", nullptr},
    {"Position", "CX", Kind::Integer, nullptr, "1690"},
    {"Position", "CY", Kind::Integer, nullptr, "0"},
    {"Position", "CW", Kind::Integer, nullptr, "116"},
    {"Position", "CH", Kind::Integer, nullptr, "116"},
    {"Position", "AddExec", Kind::Text, "/opt/zentrik/Chimer", nullptr},
    {"Position", "transmit", Kind::Boolean, "0", nullptr},
    {"captions", "FOpen3", Kind::Text, " Open", nullptr},
    {"captions", "FOpen2", Kind::Text, "", nullptr},
    {"captions", "FOpen1", Kind::Text, "", nullptr},
    {"captions", "FOpen", Kind::Text, "", nullptr},
    {"captions", "cap1", Kind::Text, "Message", nullptr},
    {"captions", "cap2", Kind::Text, "", nullptr},
    {"captions", "cap3", Kind::Text, "", nullptr},
    {"captions", "cap4", Kind::Text, "", nullptr},
    {"captions", "add", Kind::Text, "Beep", nullptr},
    {"captions", "when", Kind::Text, "When", nullptr},
    {"captions", "PosSize", Kind::Text, "  Position/Size/Opacity  ", nullptr},
    {"captions", "SetPos", Kind::Text, "Set Pos/Size", nullptr},
    {"captions", "EndSetPos", Kind::Text, "End Pos/Size", nullptr},
    {"captions", "ShowDate", Kind::Text, "Show Date  (just a second)", nullptr},
    {"captions", "ShowSeconds", Kind::Text, "Show Seconds  (just a second)", nullptr},
    {"captions", "Opacity", Kind::Text, "Opacity", nullptr},
    {"captions", "BeepBttns", Kind::Text, "Beep (buttons of control)", nullptr},
    {"captions", "Termination", Kind::Text, "  Termination  ", nullptr},
    {"captions", "ClockSkins", Kind::Text, "Clock Skins", nullptr},
};

// Joins section and key as "Section/Name", the form that every set and list comparison in this
// file uses.
std::string Name(const KeyRef& k)
{
    return std::string(k.Section) + "/" + std::string(k.Name);
}

// Each row is checked first. The key sets are then compared both ways: the set comparison catches
// missing or extra keys, and the size comparison catches a duplicate, which the set would fold
// into one entry.
TEST(SettingsTable, EveryKeyWithItsKindAndBothDefaults)
{
    std::set<std::string> seen;
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(std::string(e.section) + "/" + e.key);
        // ASSERT stops this row on a null result, so entry is never dereferenced.
        const KeyInfo* entry = FindKey({e.section, e.key});
        ASSERT_NE(entry, nullptr);
        // FindKey ignores case, so the returned entry's own spelling has to be checked separately.
        EXPECT_EQ(entry->Key.Section, e.section) << "the file's spelling";
        EXPECT_EQ(entry->Key.Name, e.key);
        EXPECT_EQ(entry->ValueType, e.kind);
        if (e.panel) {
            // A program that reads the key must have a source other than NotUsed, and that source
            // must render to the listed text. A program that never reads it must be NotUsed.
            EXPECT_NE(entry->Panel.Source, DefaultSource::NotUsed);
            EXPECT_EQ(DefaultText(entry->Panel, kEnv), e.panel);
        } else {
            EXPECT_EQ(entry->Panel.Source, DefaultSource::NotUsed);
        }
        if (e.clock) {
            EXPECT_NE(entry->Clock.Source, DefaultSource::NotUsed);
            EXPECT_EQ(DefaultText(entry->Clock, kEnv), e.clock);
        } else {
            EXPECT_EQ(entry->Clock.Source, DefaultSource::NotUsed);
        }
        seen.insert(std::string(e.section) + "/" + e.key);
    }
    std::set<std::string> inTable;
    for (const KeyInfo& entry : AllKeys())
        inTable.insert(Name(entry.Key));
    EXPECT_EQ(inTable, seen) << "the table has keys the file does not, or lacks some";
    EXPECT_EQ(AllKeys().size(), kExpected.size()) << "a key appears twice";
}

// With another root and 1366, CX becomes 1136 and the path defaults are rebuilt under the new
// root. Fixed numbers such as Opacity 120 and Sec 1 do not change.
TEST(SettingsTable, EnvironmentDefaultsFollowTheMachine)
{
    const Environment other{"/home/u/apps/zentrik", 1366};
    EXPECT_EQ(DefaultNumber(FindKey(Keys::Position::CX)->Clock, other), 1136);
    EXPECT_EQ(DefaultText(FindKey(Keys::Main::Clk)->Clock, other),
              "/home/u/apps/zentrik/Clk/Clock1.ksn");
    EXPECT_EQ(DefaultText(FindKey(Keys::Main::Clk)->Panel, other),
              "/home/u/apps/zentrik/Clk/Clock1.ksn");
    EXPECT_EQ(DefaultText(FindKey(Keys::Position::AddExec)->Panel, other),
              "/home/u/apps/zentrik/Chimer");
    EXPECT_EQ(DefaultNumber(FindKey(Keys::Main::Opacity)->Panel, other), 120);
    EXPECT_EQ(DefaultNumber(FindKey(Keys::Main::Sec)->Clock, other), 1);
}

TEST(SettingsTable, FindKeyIgnoresCaseLikeTheFile)
{
    // Both section and key match regardless of case, and the entry found carries the canonical
    // KeyRef.
    ASSERT_NE(FindKey({"MAIN", "opacity"}), nullptr);
    EXPECT_EQ(FindKey({"MAIN", "opacity"})->Key, Keys::Main::Opacity);
    EXPECT_EQ(FindKey({"Main", "Nope"}), nullptr);
    EXPECT_EQ(FindKey({"vars", "XDirect"}), nullptr) << "the file keys live in \"direct\"";
}

// The slot grouping: the date key of each slot carries the opposite slot's suffix; beep and
// file keys count from the bottom row up.
TEST(SettingsTable, AlarmSlotsPairTheirKeys)
{
    // Expected keys for each slot, in AlarmSlots() order. Row is 1 to 4 from the top, beepNumber
    // is the CheckAdd suffix, and each program has its own time default.
    struct Slot {
        const char* name;
        int row;
        const char *on, *time, *date, *message, *file, *beep;
        int beepNumber;
        const char *noteletSwitch, *panelTime, *clockTime;
    };
    // Trace for Vddd: it is row 1, its date comes from DateVaaa, and its file and beep are
    // ZZDirect and CheckAdd4, because row 4 (Vaaa) takes XDirect and CheckAdd1.
    const Slot expected[] = {
        {"Vddd", 1, "CheckVddd", "TimeVddd", "DateVaaa", "VVddd", "ZZDirect", "CheckAdd4", 4, "-d",
         "07:00", "09:19"},
        {"Vccc", 2, "CheckVccc", "TimeVccc", "DateVbbb", "VVccc", "ZDirect", "CheckAdd3", 3, "-c",
         "07:00", "09:19"},
        {"Vbbb", 3, "CheckVbbb", "TimeVbbb", "DateVccc", "VVbbb", "YDirect", "CheckAdd2", 2, "-b",
         "21:00", "08:08"},
        {"Vaaa", 4, "CheckVaaa", "TimeVaaa", "DateVddd", "VVaaa", "XDirect", "CheckAdd1", 1, "-a",
         "12:00", "07:00"},
    };
    auto slots = AlarmSlots();
    // AlarmSlotsBottomUp holds the same four slots reversed: slot i must sit at 3 - i, so Vddd
    // comes last.
    auto bottomUp = AlarmSlotsBottomUp();
    for (std::size_t i = 0; i < 4; ++i) {
        const Slot& e = expected[i];
        const AlarmSlotKeys& s = slots[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(s.Name, e.name);
        EXPECT_EQ(s.Row, e.row);
        EXPECT_EQ(s.Armed, (KeyRef{"vars", e.on}));
        EXPECT_EQ(s.Time, (KeyRef{"vars", e.time}));
        EXPECT_EQ(s.Date, (KeyRef{"vars", e.date}));
        EXPECT_EQ(s.Message, (KeyRef{"vars", e.message}));
        EXPECT_EQ(s.File, (KeyRef{"direct", e.file}));
        EXPECT_EQ(s.Beep, (KeyRef{"vars", e.beep}));
        EXPECT_EQ(s.BeepNumber, e.beepNumber);
        EXPECT_EQ(s.NoteletSwitch, e.noteletSwitch);
        EXPECT_EQ(s.PanelTime, e.panelTime);
        EXPECT_EQ(s.ClockTime, e.clockTime);
        // The comparison is by address, so AlarmSlotOfRow must point into the very entries
        // AlarmSlots() returns.
        EXPECT_EQ(AlarmSlotOfRow(e.row), &s);
        EXPECT_EQ(bottomUp[3 - i].Name, s.Name);
    }
    // Rows outside 1 to 4 have no slot.
    EXPECT_EQ(AlarmSlotOfRow(0), nullptr);
    EXPECT_EQ(AlarmSlotOfRow(5), nullptr);
}

// Captions() must list the caption keys in this order, each with the control it sets. Each entry's
// DefaultText must match the table's panel default, so the two cannot drift apart.
TEST(SettingsTable, CaptionsInTheOrderThePanelAppliesThem)
{
    const std::vector<std::pair<const char*, const char*>> controls = {
        {"FOpen3", "LFopen3"},
        {"FOpen2", "LFopen2"},
        {"FOpen1", "LFopen1"},
        {"FOpen", "LFopen"},
        {"cap1", "LCap1"},
        {"cap2", "LCap2"},
        {"cap3", "LCap3"},
        {"cap4", "LCap4"},
        {"add", "STadd"},
        {"when", "LWhen"},
        {"PosSize", "StaticText1"},
        {"SetPos", "Button1"},
        {"EndSetPos", "Button2"},
        {"ShowDate", "ShowDate"},
        {"ShowSeconds", "ShowSec"},
        {"Opacity", "Label1"},
        {"BeepBttns", "CheckBoxBEEP"},
        {"Termination", "StaticText6"},
        {"ClockSkins", "LabelStrtMuv"},
    };
    // The size is asserted first so that the loop never indexes past the shorter list.
    auto captions = Captions();
    ASSERT_EQ(captions.size(), controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(captions[i].Key, (KeyRef{"captions", controls[i].first}));
        EXPECT_EQ(captions[i].Control, controls[i].second);
        EXPECT_EQ(captions[i].DefaultText, DefaultText(FindKey(captions[i].Key)->Panel, kEnv));
    }
}

// Keeps the order of the span, so an order list compares element by element.
std::vector<std::string> Names(std::span<const KeyRef> keys)
{
    std::vector<std::string> out;
    for (const KeyRef& k : keys)
        out.push_back(Name(k));
    return out;
}

// Access is a bit mask, so one key can carry, for example, a clock read bit and a panel write bit
// at once.
std::set<std::string> WithAccess(unsigned bit)
{
    std::set<std::string> out;
    for (const KeyInfo& entry : AllKeys())
        if (entry.Access & bit)
            out.insert(Name(entry.Key));
    return out;
}

// Builds the expected set from kExpected: every key of the listed sections plus the extra
// "Section/Name" entries. For example, Sections({"direct"}, {"Main/Clk"}) gives the four direct
// keys and Main/Clk.
std::set<std::string> Sections(std::initializer_list<const char*> sections,
                               std::initializer_list<const char*> extra)
{
    std::set<std::string> out(extra.begin(), extra.end());
    for (const Expected& e : kExpected)
        for (const char* s : sections)
            if (std::string(e.section) == s)
                out.insert(std::string(e.section) + "/" + e.key);
    return out;
}

// The full store writes 39 keys, and Main keys are interleaved with contrl and vars rather than
// grouped by section.
TEST(SettingsTable, FullStoreWritesItsKeysInItsOrder)
{
    const std::vector<std::string> order = {
        "Main/Opacity",   "contrl/CheckWin", "contrl/Edelay",    "contrl/Sobj",
        "contrl/Set1",    "contrl/Set2",     "contrl/HSend1",    "contrl/HSend2",
        "contrl/HSend3",  "contrl/BpClk",    "vars/CheckVaaa",   "vars/CheckVbbb",
        "vars/CheckVccc", "vars/CheckVddd",  "vars/CheckAdd1",   "vars/CheckAdd2",
        "vars/CheckAdd3", "vars/CheckAdd4",  "Main/Date",        "Main/Sec",
        "Main/QQQ",       "vars/TimeVaaa",   "vars/TimeVbbb",    "vars/TimeVccc",
        "vars/TimeVddd",  "vars/DateVaaa",   "vars/DateVbbb",    "vars/DateVccc",
        "vars/DateVddd",  "vars/VVaaa",      "vars/VVbbb",       "vars/VVccc",
        "vars/VVddd",     "Main/Clk",        "direct/XDirect",   "direct/YDirect",
        "direct/ZDirect", "direct/ZZDirect", "Position/AddExec",
    };
    EXPECT_EQ(Names(PanelFullStoreOrder()), order);
    // The set comparison makes sure no other key carries the full-store bit, beyond the ordered
    // list.
    EXPECT_EQ(WithAccess(Access::PanelFullStore),
              Sections({"contrl", "vars", "direct"}, {"Main/Opacity", "Main/Date", "Main/Sec",
                                                      "Main/QQQ", "Main/Clk", "Position/AddExec"}));
}

// The exit store writes the panel's own position first, then the three Main flags, and Opacity
// last.
TEST(SettingsTable, ExitStoreWritesItsKeysInItsOrder)
{
    EXPECT_EQ(Names(PanelExitStoreOrder()),
              (std::vector<std::string>{"Position/X", "Position/Y", "Position/W", "Position/H",
                                        "Main/Date", "Main/Sec", "Main/QQQ", "Main/Opacity"}));
    EXPECT_EQ(WithAccess(Access::PanelExitStore),
              (std::set<std::string>{"Position/X", "Position/Y", "Position/W", "Position/H",
                                     "Main/Date", "Main/Sec", "Main/QQQ", "Main/Opacity"}));
}

TEST(SettingsTable, WhoReadsAndWritesWhat)
{
    // The panel reads only X, Y, W, H, AddExec and transmit from Position. The clock reads only CX
    // to CH there, and four Main keys.
    EXPECT_EQ(WithAccess(Access::PanelLoad),
              Sections({"Main", "contrl", "vars", "direct", "captions"},
                       {"Position/X", "Position/Y", "Position/W", "Position/H", "Position/AddExec",
                        "Position/transmit"}));
    EXPECT_EQ(
        WithAccess(Access::ClockLoad),
        Sections({"vars", "direct"}, {"Position/CX", "Position/CY", "Position/CW", "Position/CH",
                                      "Main/Opacity", "Main/Clk", "Main/Sec", "Main/Date"}));
    EXPECT_EQ(WithAccess(Access::ClockSavePosition),
              (std::set<std::string>{"Position/CX", "Position/CY", "Position/CW", "Position/CH"}));
    EXPECT_EQ(WithAccess(Access::ClockSaveMain),
              (std::set<std::string>{"Main/Opacity", "Main/Clk", "Main/Sec", "Main/Date"}));
    // Nobody writes the captions or "transmit".
    const unsigned writers = Access::PanelFullStore | Access::PanelExitStore
                             | Access::ClockSavePosition | Access::ClockSaveMain;
    for (const KeyInfo& entry : AllKeys()) {
        if (entry.Key.Section == "captions" || entry.Key.Name == "transmit") {
            EXPECT_EQ(entry.Access & writers, 0u) << Name(entry.Key);
        }
    }
}

// The file does not exist, so each read returns the default of the program passed in, for example
// Opacity 120 for the panel and 155 for the clock.
TEST(SettingsAccess, ReadsApplyTheRightProgramsDefault)
{
    zentrik::testing::TempFolder dir;
    zentrik::platform::IniFile ini(dir / "Vantor.ini");
    EXPECT_EQ(ReadInteger(ini, Keys::Main::Opacity, Program::Panel, kEnv), 120);
    EXPECT_EQ(ReadInteger(ini, Keys::Main::Opacity, Program::Clock, kEnv), 155);
    EXPECT_EQ(ReadText(ini, Keys::Vars::TimeVbbb, Program::Panel, kEnv), "21:00");
    EXPECT_EQ(ReadText(ini, Keys::Vars::TimeVbbb, Program::Clock, kEnv), "08:08");
    EXPECT_EQ(ReadInteger(ini, Keys::Position::CX, Program::Clock, kEnv), 1690);
    EXPECT_TRUE(ReadBool(ini, Keys::Main::QQQ, Program::Panel, kEnv));
    // The table default "  Position/Size/Opacity  " comes back with its trailing blanks gone but
    // its leading ones kept.
    EXPECT_EQ(ReadText(ini, Keys::Captions::PosSize, Program::Panel, kEnv),
              "  Position/Size/Opacity");
    // A program reading a key it never reads, or a key by the wrong kind, is a mistake in code.
    EXPECT_THROW(ReadBool(ini, Keys::Main::QQQ, Program::Clock, kEnv), std::invalid_argument);
    // CX is read only by the clock, so a panel read of it throws.
    EXPECT_THROW(ReadInteger(ini, Keys::Position::CX, Program::Panel, kEnv), std::invalid_argument);
    // Opacity is an Integer key, so reading it as a Boolean throws.
    EXPECT_THROW(ReadBool(ini, Keys::Main::Opacity, Program::Panel, kEnv), std::invalid_argument);
    // A key missing from the table throws instead of returning a default.
    EXPECT_THROW(ReadText(ini, KeyRef{"Main", "Nope"}, Program::Panel, kEnv),
                 std::invalid_argument);

    // Writes take no Program or Environment. They create the file, with sections in first-write
    // order and LF line ends. An empty text is written as "DateVaaa=".
    WriteInteger(ini, Keys::Main::Opacity, 77);
    WriteBool(ini, Keys::Main::QQQ, false);
    WriteText(ini, Keys::Vars::DateVaaa, "");
    EXPECT_EQ(zentrik::testing::ReadBytes(dir / "Vantor.ini"),
              "[Main]\nOpacity=77\nQQQ=0\n[vars]\nDateVaaa=\n");
    // The empty value comes back as written. DateVaaa's panel default is also empty, so this
    // checks only the round trip.
    EXPECT_EQ(ReadText(ini, Keys::Vars::DateVaaa, Program::Panel, kEnv), "");
}

} // namespace
