#include "companions/notelet/slot_message.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentrik::companions {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

// The clock passes the switch of the slot that fired; each names its own message key and beep
// key by the file's grouping (the top row's alarm is Vddd: VVddd, CheckAdd4).
TEST(SlotMessageTest, EachSwitchReadsItsSlotsMessageAndBeep)
{
    TempFolder temp;
    const auto ini = temp / "Vantor.ini";
    WriteBytes(ini, "[vars]\n"
                    "VVaaa=message a\nVVbbb=  message b  \nVVccc=message c\nVVddd=message d\n"
                    "CheckAdd1=0\nCheckAdd2=1\nCheckAdd3=0\nCheckAdd4=1\n"
                    "CheckVaaa=0\n");
    const platform::IniFile file(ini);
    const settings::Environment env{temp.Path(), 1280};
    struct Case {
        const char* sw;
        const char* slot;
        const char* message;
        bool beep;
    };
    for (const Case& c :
         {Case{"-a", "Vaaa", "message a", false}, Case{"-b", "Vbbb", "message b", true},
          Case{"-c", "Vccc", "message c", false}, Case{"-d", "Vddd", "message d", true}}) {
        SCOPED_TRACE(c.sw);
        const settings::AlarmSlotKeys* slot = SlotOfSwitch(c.sw);
        ASSERT_NE(slot, nullptr);
        const SlotMessage m = ReadSlotMessage(*slot, file, env);
        EXPECT_EQ(m.SlotName, c.slot);
        EXPECT_EQ(m.Message, c.message);
        EXPECT_EQ(m.Beep, c.beep);
    }
}

TEST(SlotMessageTest, AnythingButOneKnownSwitchIsRefused)
{
    const std::vector<std::vector<std::string>> bad = {
        {}, {"-e"}, {"-A"}, {"-dd"}, {"d"}, {"/d"}, {""}, {"-a", "-b"}, {"-d", "extra"}, {"--d"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args.empty() ? std::string("(none)") : args.front());
        EXPECT_EQ(SlotOfArguments(args), nullptr);
    }
    const std::vector<std::string> good{"-c"};
    ASSERT_NE(SlotOfArguments(good), nullptr);
    EXPECT_EQ(SlotOfArguments(good)->Name, "Vccc");
}

// The clock adds "--not-started" after the switch when the slot's command could not be
// started; the note reads that command, as the clock reads it, from the file.
TEST(SlotMessageTest, NotStartedAfterTheSwitchAsksTheNoteToNameTheCommand)
{
    using Args = std::vector<std::string>;
    const NoteRequest told = RequestOfArguments(Args{"-b", "--not-started"});
    ASSERT_NE(told.Slot, nullptr);
    EXPECT_EQ(told.Slot->Name, "Vbbb");
    EXPECT_TRUE(told.CommandNotStarted);
    EXPECT_FALSE(RequestOfArguments(Args{"-b"}).CommandNotStarted);
    for (const Args& bad :
         {Args{"--not-started", "-b"}, Args{"-b", "--not-started", "x"},
          Args{"-b", "--Not-Started"}, Args{"--not-started"}, Args{"-e", "--not-started"}}) {
        SCOPED_TRACE(bad.front());
        EXPECT_EQ(RequestOfArguments(bad).Slot, nullptr);
        EXPECT_EQ(SlotOfArguments(bad), nullptr);
    }

    TempFolder temp;
    const auto ini = temp / "Vantor.ini";
    WriteBytes(ini, "[vars]\nVVbbb=Tea\n[direct]\nYDirect=  /opt/tea/kettle --boil  \n");
    const SlotMessage m = ReadSlotMessage(*told.Slot, platform::IniFile(ini), {temp.Path(), 0});
    EXPECT_EQ(m.Message, "Tea");
    EXPECT_EQ(m.Command, "/opt/tea/kettle --boil");
}

// A missed alarm comes as the switch, "--missed" and the slot's time as stored: two-digit hour,
// the locale's separator (any script), two-digit minute. Anything else after the switch, a
// second extra switch, or a time text not of that shape (broken UTF-8, controls, direction
// marks, digits of another script, too long) asks for no note.
TEST(SlotMessageTest, MissedTakesTheSlotsStoredTimeAndNothingElse)
{
    using Args = std::vector<std::string>;
    struct Good {
        Args args;
        const char* slot;
        const char* at;
    };
    for (const Good& g :
         {Good{{"-a", "--missed", "07:00"}, "Vaaa", "07:00"},
          Good{{"-d", "--missed", "23:59"}, "Vddd", "23:59"},
          Good{{"-b", "--missed", "00:00"}, "Vbbb", "00:00"},
          Good{{"-c", "--missed", "07.30"}, "Vccc", "07.30"},
          Good{{"-c", "--missed", "19h05"}, "Vccc", "19h05"},
          Good{{"-b", "--missed",
                "07\xe6\x99\x82"
                "00"},
               "Vbbb",
               "07\xe6\x99\x82"
               "00"},
          Good{{"-b", "--missed", "07\xec\x8b\x9c 00"}, "Vbbb", "07\xec\x8b\x9c 00"}}) {
        SCOPED_TRACE(g.args.back());
        const NoteRequest r = RequestOfArguments(g.args);
        ASSERT_NE(r.Slot, nullptr);
        EXPECT_EQ(r.Slot->Name, g.slot);
        EXPECT_EQ(r.MissedAt, g.at);
        EXPECT_FALSE(r.CommandNotStarted);
    }
    EXPECT_EQ(RequestOfArguments(Args{"-a"}).MissedAt, "");
    EXPECT_EQ(RequestOfArguments(Args{"-a", "--not-started"}).MissedAt, "");

    const std::vector<Args> bad = {
        {"-a", "--missed"},
        {"-a", "--missed", ""},
        {"-a", "--missed", "7:00"},
        {"-a", "--missed", "07:0"},
        {"-a", "--missed", "0700"},
        {"-a", "--missed", "24:00"},
        {"-a", "--missed", "07:60"},
        {"-a", "--missed", "07:00:00"},
        {"-a", "--missed", " 07:00"},
        {"-a", "--missed", "07:00\n"},
        {"-a", "--missed", "07\t00"},
        {"-a", "--missed",
         "07\x1b"
         "00"},
        {"-a", "--missed",
         "07\xff"
         "00"},
        {"-a", "--missed",
         "07\xe6\x99"
         "00"},
        {"-a", "--missed",
         "07\xe2\x80\xae"
         "00"},
        {"-a", "--missed",
         "07\xef\xbc\x91"
         "00"},
        {"-a", "--missed", "07:::::00"},
        {"-a", "--missed", "07:::::::::::::::::::::::::::::::::::::00"},
        {"-a", "--missed", "ab:cd"},
        {"-a", "--missed", "-b"},
        {"-a", "--missed", "07:00", "--not-started"},
        {"-a", "--not-started", "--missed", "07:00"},
        {"-a", "--missed", "07:00", "07:00"},
        {"-a", "--not-started", "07:00"},
        {"-a", "--MISSED", "07:00"},
        {"-a", "--missed=07:00"},
        {"-a", "07:00"},
        {"--missed", "07:00"},
        {"--missed", "07:00", "-a"},
        {"-e", "--missed", "07:00"},
    };
    for (const Args& args : bad) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const NoteRequest r = RequestOfArguments(args);
        EXPECT_EQ(r.Slot, nullptr);
        EXPECT_EQ(r.MissedAt, "");
        EXPECT_EQ(SlotOfArguments(args), nullptr);
    }
}

// No file, an empty or blank message: nothing to show. A missing beep key means the clock's
// default, on.
TEST(SlotMessageTest, MissingFileOrBlankMessageGivesNothingToShow)
{
    TempFolder temp;
    const settings::Environment env{temp.Path(), 0};
    const SlotMessage none =
        ReadSlotMessage(*SlotOfSwitch("-d"), platform::IniFile(temp / "absent.ini"), env);
    EXPECT_EQ(none.Message, "");
    EXPECT_TRUE(none.Beep);

    const auto ini = temp / "Vantor.ini";
    WriteBytes(ini, "[vars]\nVVddd=   \t \nVVccc=\n");
    const platform::IniFile file(ini);
    EXPECT_EQ(ReadSlotMessage(*SlotOfSwitch("-d"), file, env).Message, "");
    EXPECT_EQ(ReadSlotMessage(*SlotOfSwitch("-c"), file, env).Message, "");
}

} // namespace
} // namespace zentrik::companions
