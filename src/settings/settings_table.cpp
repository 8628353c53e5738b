/*
 * Holds the static settings table: the four alarm slots with their keys, the panel captions, every
 * key with its kind, per-program defaults and access bits, and the panel's two store orders. The
 * public functions return spans over these arrays or search them. kSlots is in panel-row order;
 * kSlotsBottomUp and the A..D aliases reorder it by the number in the key names. Defaults that
 * depend on the machine are stored as a source kind and resolved at call time from an Environment.
 */
#include "settings/settings.h"

#include "platform/posix/text.h"

#include <string>

namespace zentrik::settings {
namespace {

namespace K = Keys;
using namespace Access;

// Names in the file compare without regard to case, as the profile functions compare them.
using platform::EqualsNoCase;

// Rows 1..4 top down. Each slot's date key carries the opposite suffix (Vddd reads DateVaaa). File
// keys run XDirect..ZZDirect from the bottom row up, and BeepNumber matches the CheckAdd<n> in the
// same entry. The last two texts are the panel's and the clock's default times.
constexpr std::array<AlarmSlotKeys, 4> kSlots{{
    {"Vddd", 1, K::Vars::CheckVddd, K::Vars::TimeVddd, K::Vars::DateVaaa, K::Vars::VVddd,
     K::Direct::ZZDirect, K::Vars::CheckAdd4, 4, "-d", "07:00", "09:19"},
    {"Vccc", 2, K::Vars::CheckVccc, K::Vars::TimeVccc, K::Vars::DateVbbb, K::Vars::VVccc,
     K::Direct::ZDirect, K::Vars::CheckAdd3, 3, "-c", "07:00", "09:19"},
    {"Vbbb", 3, K::Vars::CheckVbbb, K::Vars::TimeVbbb, K::Vars::DateVccc, K::Vars::VVbbb,
     K::Direct::YDirect, K::Vars::CheckAdd2, 2, "-b", "21:00", "08:08"},
    {"Vaaa", 4, K::Vars::CheckVaaa, K::Vars::TimeVaaa, K::Vars::DateVddd, K::Vars::VVaaa,
     K::Direct::XDirect, K::Vars::CheckAdd1, 1, "-a", "12:00", "07:00"},
}};

// Built from kSlots at compile time, so a change to kSlots reaches the bottom-up order: Vaaa,
// Vbbb, Vccc, Vddd.
constexpr std::array<AlarmSlotKeys, 4> kSlotsBottomUp{kSlots[3], kSlots[2], kSlots[1], kSlots[0]};

// NotUsed marks a key a program never reads. DefaultFor throws when a read asks for it.
constexpr Default None{};
constexpr Default Int(int n)
{
    return {DefaultSource::Number, n, {}};
}
// Stored as 1 or 0, so DefaultText renders booleans as "1" or "0" and DefaultNumber returns them
// unchanged.
constexpr Default Bool(bool b)
{
    return {DefaultSource::Number, b ? 1 : 0, {}};
}
constexpr Default Text(std::string_view t)
{
    return {DefaultSource::Text, 0, t};
}
// These three carry no value: DefaultText and DefaultNumber compute them from the Environment when
// asked.
constexpr Default Skin{DefaultSource::SkinPath, 0, {}};
constexpr Default FaceLeft{DefaultSource::ScreenWidthLess230, 0, {}};
constexpr Default Chimer{DefaultSource::AddExecPath, 0, {}};

// Main keys that both programs load and store. Clk drops PanelExitStore and spells its own mask.
constexpr unsigned kMainRW =
    PanelLoad | PanelFullStore | PanelExitStore | ClockLoad | ClockSaveMain;
constexpr unsigned kPanel = PanelLoad | PanelFullStore;
constexpr unsigned kAlarm = PanelLoad | PanelFullStore | ClockLoad;
// Only the clock touches the face rectangle: it loads it and writes it in SaveClockPosition.
constexpr unsigned kFace = ClockLoad | ClockSavePosition;
constexpr unsigned kWindow = PanelLoad | PanelExitStore;

// Every alarm key gets the same access: panel load, panel full store and clock load. The clock
// never writes them.
constexpr KeyInfo SlotKey(KeyRef key, Kind kind, Default panel, Default clock)
{
    return {key, kind, panel, clock, kAlarm};
}

// The order here is the order the panel applies captions. Default texts are used exactly, so "
// Open" keeps its leading blank, and an empty default leaves the caption empty.
constexpr std::array<CaptionInfo, 19> kCaptions{{
    {K::Captions::FOpen3, "LFopen3", " Open"},
    {K::Captions::FOpen2, "LFopen2", ""},
    {K::Captions::FOpen1, "LFopen1", ""},
    {K::Captions::FOpen, "LFopen", ""},
    {K::Captions::Cap1, "LCap1", "Message"},
    {K::Captions::Cap2, "LCap2", ""},
    {K::Captions::Cap3, "LCap3", ""},
    {K::Captions::Cap4, "LCap4", ""},
    {K::Captions::Add, "STadd", "Beep"},
    {K::Captions::When, "LWhen", "When"},
    {K::Captions::PosSize, "StaticText1", "  Position/Size/Opacity  "},
    {K::Captions::SetPos, "Button1", "Set Pos/Size"},
    {K::Captions::EndSetPos, "Button2", "End Pos/Size"},
    {K::Captions::ShowDate, "ShowDate", "Show Date  (just a second)"},
    {K::Captions::ShowSeconds, "ShowSec", "Show Seconds  (just a second)"},
    {K::Captions::Opacity, "Label1", "Opacity"},
    {K::Captions::BeepBttns, "CheckBoxBEEP", "Beep (buttons of control)"},
    {K::Captions::Termination, "StaticText6", "  Termination  "},
    {K::Captions::ClockSkins, "LabelStrtMuv", "Clock Skins"},
}};

// Captions are panel-only: the clock's default is None, so a clock read of one throws.
constexpr KeyInfo Caption(const CaptionInfo& c)
{
    return {c.Key, Kind::Text, Text(c.DefaultText), None, PanelLoad};
}

// Slots by the number in their key names (aaa = 1 .. ddd = 4), to build the table in that order.
constexpr const AlarmSlotKeys& A = kSlots[3];
constexpr const AlarmSlotKeys& B = kSlots[2];
constexpr const AlarmSlotKeys& C = kSlots[1];
constexpr const AlarmSlotKeys& D = kSlots[0];

// Listed section by section. Date keys are named directly rather than through a slot because each
// slot's Date field is the opposite slot's key. FindKey returns the first match, so a key listed
// twice would hide its second entry.
const std::array kAllKeys = std::to_array<KeyInfo>({
    // Main
    {K::Main::Opacity, Kind::Integer, Int(PanelDefaults::Opacity), Int(ClockDefaults::Opacity),
     kMainRW},
    {K::Main::Clk, Kind::Text, Skin, Skin, PanelLoad | PanelFullStore | ClockLoad | ClockSaveMain},
    {K::Main::Date, Kind::Boolean, Bool(PanelDefaults::Date), Bool(ClockDefaults::Date), kMainRW},
    {K::Main::Sec, Kind::Boolean, Bool(PanelDefaults::Sec), Bool(ClockDefaults::Sec), kMainRW},
    {K::Main::QQQ, Kind::Boolean, Bool(PanelDefaults::QQQ), None,
     PanelLoad | PanelFullStore | PanelExitStore},
    // contrl
    {K::Contrl::CheckWin, Kind::Boolean, Bool(PanelDefaults::CheckWin), None, kPanel},
    {K::Contrl::Edelay, Kind::Integer, Int(PanelDefaults::Edelay), None, kPanel},
    {K::Contrl::Sobj, Kind::Text, Text(""), None, kPanel},
    {K::Contrl::Set1, Kind::Text, Text(""), None, kPanel},
    {K::Contrl::Set2, Kind::Text, Text(""), None, kPanel},
    {K::Contrl::HSend1, Kind::Text, Text(""), None, kPanel},
    {K::Contrl::HSend2, Kind::Text, Text(""), None, kPanel},
    {K::Contrl::HSend3, Kind::Text, Text(""), None, kPanel},
    {K::Contrl::BpClk, Kind::Boolean, Bool(PanelDefaults::BpClk), None, kPanel},
    // vars
    SlotKey(A.Armed, Kind::Boolean, Bool(PanelDefaults::AlarmOn), Bool(ClockDefaults::AlarmOn)),
    SlotKey(B.Armed, Kind::Boolean, Bool(PanelDefaults::AlarmOn), Bool(ClockDefaults::AlarmOn)),
    SlotKey(C.Armed, Kind::Boolean, Bool(PanelDefaults::AlarmOn), Bool(ClockDefaults::AlarmOn)),
    SlotKey(D.Armed, Kind::Boolean, Bool(PanelDefaults::AlarmOn), Bool(ClockDefaults::AlarmOn)),
    SlotKey(A.Beep, Kind::Boolean, Bool(PanelDefaults::AlarmBeep), Bool(ClockDefaults::AlarmBeep)),
    SlotKey(B.Beep, Kind::Boolean, Bool(PanelDefaults::AlarmBeep), Bool(ClockDefaults::AlarmBeep)),
    SlotKey(C.Beep, Kind::Boolean, Bool(PanelDefaults::AlarmBeep), Bool(ClockDefaults::AlarmBeep)),
    SlotKey(D.Beep, Kind::Boolean, Bool(PanelDefaults::AlarmBeep), Bool(ClockDefaults::AlarmBeep)),
    SlotKey(A.Time, Kind::Time, Text(A.PanelTime), Text(A.ClockTime)),
    SlotKey(B.Time, Kind::Time, Text(B.PanelTime), Text(B.ClockTime)),
    SlotKey(C.Time, Kind::Time, Text(C.PanelTime), Text(C.ClockTime)),
    SlotKey(D.Time, Kind::Time, Text(D.PanelTime), Text(D.ClockTime)),
    SlotKey(K::Vars::DateVaaa, Kind::Date, Text(""), Text("")),
    SlotKey(K::Vars::DateVbbb, Kind::Date, Text(""), Text("")),
    SlotKey(K::Vars::DateVccc, Kind::Date, Text(""), Text("")),
    SlotKey(K::Vars::DateVddd, Kind::Date, Text(""), Text("")),
    SlotKey(A.Message, Kind::Text, Text(""), Text("")),
    SlotKey(B.Message, Kind::Text, Text(""), Text("")),
    SlotKey(C.Message, Kind::Text, Text(""), Text("")),
    SlotKey(D.Message, Kind::Text, Text(""), Text("")),
    // direct
    SlotKey(A.File, Kind::Text, Text(""), Text("")),
    SlotKey(B.File, Kind::Text, Text(""), Text("")),
    SlotKey(C.File, Kind::Text, Text(""), Text("")),
    SlotKey(D.File, Kind::Text, Text(""), Text("")),
    // Position
    {K::Position::X, Kind::Integer, Int(PanelDefaults::X), None, kWindow},
    {K::Position::Y, Kind::Integer, Int(PanelDefaults::Y), None, kWindow},
    {K::Position::W, Kind::Integer, Int(PanelDefaults::W), None, kWindow},
    {K::Position::H, Kind::Integer, Int(PanelDefaults::H), None, kWindow},
    {K::Position::CX, Kind::Integer, None, FaceLeft, kFace},
    {K::Position::CY, Kind::Integer, None, Int(ClockDefaults::CY), kFace},
    {K::Position::CW, Kind::Integer, None, Int(ClockDefaults::CW), kFace},
    {K::Position::CH, Kind::Integer, None, Int(ClockDefaults::CH), kFace},
    {K::Position::AddExec, Kind::Text, Chimer, None, PanelLoad | PanelFullStore},
    {K::Position::Transmit, Kind::Boolean, Bool(PanelDefaults::Transmit), None, PanelLoad},
    // captions
    Caption(kCaptions[0]),
    Caption(kCaptions[1]),
    Caption(kCaptions[2]),
    Caption(kCaptions[3]),
    Caption(kCaptions[4]),
    Caption(kCaptions[5]),
    Caption(kCaptions[6]),
    Caption(kCaptions[7]),
    Caption(kCaptions[8]),
    Caption(kCaptions[9]),
    Caption(kCaptions[10]),
    Caption(kCaptions[11]),
    Caption(kCaptions[12]),
    Caption(kCaptions[13]),
    Caption(kCaptions[14]),
    Caption(kCaptions[15]),
    Caption(kCaptions[16]),
    Caption(kCaptions[17]),
    Caption(kCaptions[18]),
});

// Full store order: opacity, the contrl keys, switches, beeps, display flags, times, dates,
// messages, the skin, the four files and AddExec. It holds no captions and no window rectangle.
constexpr auto kFullStore = std::to_array<KeyRef>({
    K::Main::Opacity,   K::Contrl::CheckWin, K::Contrl::Edelay,    K::Contrl::Sobj,
    K::Contrl::Set1,    K::Contrl::Set2,     K::Contrl::HSend1,    K::Contrl::HSend2,
    K::Contrl::HSend3,  K::Contrl::BpClk,    K::Vars::CheckVaaa,   K::Vars::CheckVbbb,
    K::Vars::CheckVccc, K::Vars::CheckVddd,  K::Vars::CheckAdd1,   K::Vars::CheckAdd2,
    K::Vars::CheckAdd3, K::Vars::CheckAdd4,  K::Main::Date,        K::Main::Sec,
    K::Main::QQQ,       K::Vars::TimeVaaa,   K::Vars::TimeVbbb,    K::Vars::TimeVccc,
    K::Vars::TimeVddd,  K::Vars::DateVaaa,   K::Vars::DateVbbb,    K::Vars::DateVccc,
    K::Vars::DateVddd,  K::Vars::VVaaa,      K::Vars::VVbbb,       K::Vars::VVccc,
    K::Vars::VVddd,     K::Main::Clk,        K::Direct::XDirect,   K::Direct::YDirect,
    K::Direct::ZDirect, K::Direct::ZZDirect, K::Position::AddExec,
});

// Exit store: the panel window rectangle first, then the display switches and opacity.
constexpr auto kExitStore = std::to_array<KeyRef>({
    K::Position::X,
    K::Position::Y,
    K::Position::W,
    K::Position::H,
    K::Main::Date,
    K::Main::Sec,
    K::Main::QQQ,
    K::Main::Opacity,
});

} // namespace

std::string DefaultSkinPath(const std::filesystem::path& programFolder)
{
    // Joins with '/', so the folder is expected without a trailing separator: "/opt/z" gives
    // "/opt/z/Clk/Clock1.ksn".
    return programFolder.string() + "/Clk/Clock1.ksn";
}

int DefaultFaceLeft(int screenWidth)
{
    // 1920 gives 1690. The result is not clamped: widths below 230 give a negative left edge.
    return screenWidth - 230;
}

std::string DefaultAddExec(const std::filesystem::path& programFolder)
{
    // "Chimer.exe" of the program folder is the executable "Chimer" here.
    return programFolder.string() + "/Chimer";
}

std::span<const KeyInfo> AllKeys()
{
    return kAllKeys;
}

const KeyInfo* FindKey(KeyRef key)
{
    // A linear scan over every entry with case-insensitive names, so {"position", "cx"} finds CX.
    // The pointer stays valid because the table is static.
    for (const KeyInfo& entry : kAllKeys)
        if (EqualsNoCase(entry.Key.Section, key.Section) && EqualsNoCase(entry.Key.Name, key.Name))
            return &entry;
    return nullptr;
}

std::string DefaultText(const Default& value, const Environment& env)
{
    switch (value.Source) {
    // NotUsed yields empty text. DefaultFor refuses such keys before any read.
    case DefaultSource::NotUsed: return {};
    case DefaultSource::Number: return std::to_string(value.Number);
    case DefaultSource::Text: return std::string(value.Text);
    case DefaultSource::SkinPath: return DefaultSkinPath(env.ProgramFolder);
    case DefaultSource::ScreenWidthLess230: return std::to_string(DefaultFaceLeft(env.ScreenWidth));
    case DefaultSource::AddExecPath: return DefaultAddExec(env.ProgramFolder);
    }
    // Reached only for a value outside the enumerators.
    return {};
}

int DefaultNumber(const Default& value, const Environment& env)
{
    // Only the face-left default is computed. Every other source returns Number, which is 0 for
    // Text, SkinPath and AddExecPath.
    if (value.Source == DefaultSource::ScreenWidthLess230)
        return DefaultFaceLeft(env.ScreenWidth);
    return value.Number;
}

std::span<const AlarmSlotKeys, 4> AlarmSlots()
{
    return kSlots;
}

std::span<const AlarmSlotKeys, 4> AlarmSlotsBottomUp()
{
    return kSlotsBottomUp;
}

const AlarmSlotKeys* AlarmSlotOfRow(int row)
{
    if (row < 1 || row > 4)
        return nullptr;
    // Row 1 maps to kSlots[0] (Vddd) and row 4 to kSlots[3] (Vaaa).
    return &kSlots[static_cast<std::size_t>(row - 1)];
}

std::span<const CaptionInfo> Captions()
{
    return kCaptions;
}

std::span<const KeyRef> PanelFullStoreOrder()
{
    return kFullStore;
}

std::span<const KeyRef> PanelExitStoreOrder()
{
    return kExitStore;
}

} // namespace zentrik::settings
