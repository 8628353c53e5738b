// The settings file of both programs as data: every section and key, its kind, the default each
// program applies when the key is missing, who reads and writes it, and the grouping of the four
// alarm slots. Both programs take key names, pairings and defaults from here and nowhere else.
#pragma once

#include "platform/profile/profile.h"

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace zentrik::settings {

struct KeyRef {
    std::string_view Section;
    std::string_view Name;
    friend constexpr bool operator==(const KeyRef&, const KeyRef&) = default;
};

namespace Sections {
inline constexpr std::string_view Main = "Main";
inline constexpr std::string_view Contrl = "contrl";
inline constexpr std::string_view Vars = "vars";
inline constexpr std::string_view Direct = "direct";
inline constexpr std::string_view Position = "Position";
inline constexpr std::string_view Captions = "captions";
} // namespace Sections

namespace Keys {
namespace Main {
inline constexpr KeyRef Opacity{Sections::Main, "Opacity"};
inline constexpr KeyRef Clk{Sections::Main, "Clk"};
inline constexpr KeyRef Date{Sections::Main, "Date"};
inline constexpr KeyRef Sec{Sections::Main, "Sec"};
inline constexpr KeyRef QQQ{Sections::Main, "QQQ"};
} // namespace Main
namespace Contrl {
inline constexpr KeyRef CheckWin{Sections::Contrl, "CheckWin"};
inline constexpr KeyRef Edelay{Sections::Contrl, "Edelay"};
inline constexpr KeyRef Sobj{Sections::Contrl, "Sobj"};
inline constexpr KeyRef Set1{Sections::Contrl, "Set1"};
inline constexpr KeyRef Set2{Sections::Contrl, "Set2"};
inline constexpr KeyRef HSend1{Sections::Contrl, "HSend1"};
inline constexpr KeyRef HSend2{Sections::Contrl, "HSend2"};
inline constexpr KeyRef HSend3{Sections::Contrl, "HSend3"};
inline constexpr KeyRef BpClk{Sections::Contrl, "BpClk"};
} // namespace Contrl
namespace Vars {
inline constexpr KeyRef CheckVaaa{Sections::Vars, "CheckVaaa"};
inline constexpr KeyRef CheckVbbb{Sections::Vars, "CheckVbbb"};
inline constexpr KeyRef CheckVccc{Sections::Vars, "CheckVccc"};
inline constexpr KeyRef CheckVddd{Sections::Vars, "CheckVddd"};
inline constexpr KeyRef TimeVaaa{Sections::Vars, "TimeVaaa"};
inline constexpr KeyRef TimeVbbb{Sections::Vars, "TimeVbbb"};
inline constexpr KeyRef TimeVccc{Sections::Vars, "TimeVccc"};
inline constexpr KeyRef TimeVddd{Sections::Vars, "TimeVddd"};
inline constexpr KeyRef DateVaaa{Sections::Vars, "DateVaaa"};
inline constexpr KeyRef DateVbbb{Sections::Vars, "DateVbbb"};
inline constexpr KeyRef DateVccc{Sections::Vars, "DateVccc"};
inline constexpr KeyRef DateVddd{Sections::Vars, "DateVddd"};
inline constexpr KeyRef VVaaa{Sections::Vars, "VVaaa"};
inline constexpr KeyRef VVbbb{Sections::Vars, "VVbbb"};
inline constexpr KeyRef VVccc{Sections::Vars, "VVccc"};
inline constexpr KeyRef VVddd{Sections::Vars, "VVddd"};
inline constexpr KeyRef CheckAdd1{Sections::Vars, "CheckAdd1"};
inline constexpr KeyRef CheckAdd2{Sections::Vars, "CheckAdd2"};
inline constexpr KeyRef CheckAdd3{Sections::Vars, "CheckAdd3"};
inline constexpr KeyRef CheckAdd4{Sections::Vars, "CheckAdd4"};
} // namespace Vars
namespace Direct {
inline constexpr KeyRef XDirect{Sections::Direct, "XDirect"};
inline constexpr KeyRef YDirect{Sections::Direct, "YDirect"};
inline constexpr KeyRef ZDirect{Sections::Direct, "ZDirect"};
inline constexpr KeyRef ZZDirect{Sections::Direct, "ZZDirect"};
} // namespace Direct
namespace Position {
inline constexpr KeyRef X{Sections::Position, "X"};
inline constexpr KeyRef Y{Sections::Position, "Y"};
inline constexpr KeyRef W{Sections::Position, "W"};
inline constexpr KeyRef H{Sections::Position, "H"};
inline constexpr KeyRef CX{Sections::Position, "CX"};
inline constexpr KeyRef CY{Sections::Position, "CY"};
inline constexpr KeyRef CW{Sections::Position, "CW"};
inline constexpr KeyRef CH{Sections::Position, "CH"};
inline constexpr KeyRef AddExec{Sections::Position, "AddExec"};
inline constexpr KeyRef Transmit{Sections::Position, "transmit"};
} // namespace Position
namespace Captions {
inline constexpr KeyRef FOpen3{Sections::Captions, "FOpen3"};
inline constexpr KeyRef FOpen2{Sections::Captions, "FOpen2"};
inline constexpr KeyRef FOpen1{Sections::Captions, "FOpen1"};
inline constexpr KeyRef FOpen{Sections::Captions, "FOpen"};
inline constexpr KeyRef Cap1{Sections::Captions, "cap1"};
inline constexpr KeyRef Cap2{Sections::Captions, "cap2"};
inline constexpr KeyRef Cap3{Sections::Captions, "cap3"};
inline constexpr KeyRef Cap4{Sections::Captions, "cap4"};
inline constexpr KeyRef Add{Sections::Captions, "add"};
inline constexpr KeyRef When{Sections::Captions, "when"};
inline constexpr KeyRef PosSize{Sections::Captions, "PosSize"};
inline constexpr KeyRef SetPos{Sections::Captions, "SetPos"};
inline constexpr KeyRef EndSetPos{Sections::Captions, "EndSetPos"};
inline constexpr KeyRef ShowDate{Sections::Captions, "ShowDate"};
inline constexpr KeyRef ShowSeconds{Sections::Captions, "ShowSeconds"};
inline constexpr KeyRef Opacity{Sections::Captions, "Opacity"};
inline constexpr KeyRef BeepBttns{Sections::Captions, "BeepBttns"};
inline constexpr KeyRef Termination{Sections::Captions, "Termination"};
inline constexpr KeyRef ClockSkins{Sections::Captions, "ClockSkins"};
} // namespace Captions
} // namespace Keys

// ---- defaults -----------------------------------------------------------------------------

// What the defaults that depend on the machine are computed from.
struct Environment {
    std::filesystem::path ProgramFolder; // without a trailing separator
    int ScreenWidth = 0;                 // of the primary screen, in pixels
};

// Program folder + "/Clk/Clock1.ksn": the skin both programs fall back to.
std::string DefaultSkinPath(const std::filesystem::path& programFolder);
// Screen width − 230: where the clock face sits until it has been placed.
int DefaultFaceLeft(int screenWidth);
// The sound program in the program folder, shown in EopenAdd until the file names another.
std::string DefaultAddExec(const std::filesystem::path& programFolder);

// Dialdeck's defaults (what its start-up load applies to a missing key).
namespace PanelDefaults {
inline constexpr int Opacity = 120;
inline constexpr bool Date = false;
inline constexpr bool Sec = true;
inline constexpr bool QQQ = true;
inline constexpr bool CheckWin = false;
inline constexpr int Edelay = 2100;
inline constexpr bool BpClk = true;
inline constexpr bool AlarmOn = true;   // CheckVaaa .. CheckVddd
inline constexpr bool AlarmBeep = true; // CheckAdd1 .. CheckAdd4
inline constexpr int X = 12;
inline constexpr int Y = 93;
inline constexpr int W = 639;
inline constexpr int H = 454;
inline constexpr bool Transmit = false;
} // namespace PanelDefaults

// Vantor's defaults (what LoadSettings applies to a missing key).
namespace ClockDefaults {
inline constexpr int Opacity = 155;
inline constexpr bool Date = false;
inline constexpr bool Sec = true;
inline constexpr int CY = 0;
inline constexpr int CW = 116;
inline constexpr int CH = 116;
inline constexpr bool AlarmOn = true;
inline constexpr bool AlarmBeep = true;
} // namespace ClockDefaults

// ---- the table --------------------------------------------------------------------------

enum class Kind { Integer, Boolean, Text, Time, Date };

// How a program's default for a key is found.
enum class DefaultSource {
    NotUsed,            // the program never reads the key
    Number,             // `Number` (booleans: 1 or 0)
    Text,               // `Text`
    SkinPath,           // DefaultSkinPath(program folder)
    ScreenWidthLess230, // DefaultFaceLeft(screen width)
    AddExecPath,        // DefaultAddExec(program folder)
};

struct Default {
    DefaultSource Source = DefaultSource::NotUsed;
    int Number = 0;
    std::string_view Text;
};

// Who touches a key; several may apply.
namespace Access {
inline constexpr unsigned PanelLoad = 1u << 0;      // Dialdeck's start-up load
inline constexpr unsigned PanelFullStore = 1u << 1; // Dialdeck's full store
inline constexpr unsigned PanelExitStore = 1u << 2; // Dialdeck's exit store
inline constexpr unsigned ClockLoad = 1u << 3;      // Vantor's LoadSettings
inline constexpr unsigned ClockSavePosition = 1u << 4;
inline constexpr unsigned ClockSaveMain = 1u << 5;
} // namespace Access

struct KeyInfo {
    KeyRef Key;
    Kind ValueType;
    Default Panel;   // Dialdeck's default
    Default Clock;   // Vantor's default
    unsigned Access; // Access bits
};

// Every key of the file, section by section in the order the file's description gives them.
std::span<const KeyInfo> AllKeys();
// The entry of `key`; nullptr for a key that is not part of the file.
const KeyInfo* FindKey(KeyRef key);

// A default as the text that stands for it in the file ("1"/"0" for booleans).
std::string DefaultText(const Default& value, const Environment& env);
// A default of an integer or boolean key as a number.
int DefaultNumber(const Default& value, const Environment& env);

// ---- reading and writing by key ------------------------------------------------------------

enum class Program { Panel, Clock };

// Reads `key` with `program`'s default from the table, so a default can never be mistyped at
// the call. Throws std::invalid_argument for a key that `program` never reads, or a key that
// is not of the asked kind (ReadText takes any kind: the text as stored).
std::string ReadText(const platform::IniFile& file, KeyRef key, Program program,
                     const Environment& env);
int ReadInteger(const platform::IniFile& file, KeyRef key, Program program, const Environment& env);
bool ReadBool(const platform::IniFile& file, KeyRef key, Program program, const Environment& env);

// Write in the key's encoding; throw platform::ProfileWriteError like every write.
void WriteText(platform::IniFile& file, KeyRef key, std::string_view value);
void WriteInteger(platform::IniFile& file, KeyRef key, int value);
void WriteBool(platform::IniFile& file, KeyRef key, bool value);

// ---- the alarm slots ----------------------------------------------------------------------

struct AlarmSlotKeys {
    std::string_view Name; // "Vddd": the suffix of its on/off key
    int Row;               // Dialdeck's row, 1 (top) to 4 (bottom)
    KeyRef Armed;          // on/off
    KeyRef Time;
    KeyRef Date; // the opposite slot's suffix: Vddd keeps its date in DateVaaa
    KeyRef Message;
    KeyRef File;                    // section "direct", lettered from the bottom row up
    KeyRef Beep;                    // CheckAdd<n>, numbered from the bottom row up
    int BeepNumber;                 // that n, also the number of the panel's CheckBoxAdd<n>
    std::string_view NoteletSwitch; // "-d" .. "-a"
    std::string_view PanelTime;     // Dialdeck's default time
    std::string_view ClockTime;     // Vantor's default time
};

// The order in which the clock checks the slots, which is also the panel's rows top down:
// Vddd, Vccc, Vbbb, Vaaa.
std::span<const AlarmSlotKeys, 4> AlarmSlots();
// The same slots from the bottom row up (Vaaa, Vbbb, Vccc, Vddd): the order of the keys' own
// numbering, in which the load and store procedures walk them.
std::span<const AlarmSlotKeys, 4> AlarmSlotsBottomUp();

// Follows Notelet's switch when the clock could start neither the slot's program nor its
// document: the note then names the command.
inline constexpr std::string_view kNoteletNotStartedSwitch = "--not-started";
inline constexpr std::string_view kNoteletMissedSwitch = "--missed"; // + the missed alarm's time
// The slot of a panel row (1..4); nullptr for another number.
const AlarmSlotKeys* AlarmSlotOfRow(int row);

// ---- the captions -------------------------------------------------------------------------

struct CaptionInfo {
    KeyRef Key;
    std::string_view Control;     // the panel control whose caption it sets
    std::string_view DefaultText; // used exactly, blanks included
};

// The nineteen caption keys in the order the panel applies them.
std::span<const CaptionInfo> Captions();

// ---- the panel's procedures as key lists ----------------------------------------------------

// The keys of Dialdeck's full store, in the order it writes them.
std::span<const KeyRef> PanelFullStoreOrder();
// The keys of Dialdeck's exit store, in the order it writes them.
std::span<const KeyRef> PanelExitStoreOrder();

} // namespace zentrik::settings
