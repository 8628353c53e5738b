// The clock's command form as other programs see it: the window class and caption they look it
// up by, and its controls in tab order with the class and caption each is found by. The clock
// builds its form from this table and the panel, zentrik-msg and the tests find it through it,
// so the contract is written once, beside the settings table that plays the same role for the
// settings file.
#pragma once

#include <array>
#include <string_view>

namespace zentrik::settings::command_form {

inline constexpr std::string_view kClassName = "TMainClkXP";
inline constexpr std::string_view kCaption = "Corvell`s Vantor Clock";

// One control of the form: its name in the clock (also its objectName), the window class it is
// published as, and the caption it is found by. The edit box is found by class alone.
struct Control {
    std::string_view Name;
    std::string_view ClassName;
    std::string_view Caption;
};

inline constexpr Control kUnLoadApp{"Button1", "TButton", "UnLoadApp"};
inline constexpr Control kSetPosSize{"Button4", "TButton", "Set Pos/Size"};
inline constexpr Control kSetTopScreen{"Button12", "TButton", "Set TopScreen"};
inline constexpr Control kApply{"Button2", "TButton", "Apply"};
inline constexpr Control kTemp34{"Button3", "TButton", "Temp34"};
inline constexpr Control kShowSeconds{"CheckBox1", "TCheckBox", "ShowTheSeconds/ LongTimeFormat"};
inline constexpr Control kDate{"CheckBox2", "TCheckBox", "Date"};
inline constexpr Control kReload{"Button5", "TButton", "ld12258"};
// Its caption is the opacity text, which changes; look it up by class alone.
inline constexpr Control kOpacityEdit{"Edit2", "TEdit", ""};

// Tab order, which is also the order the window layer lists the controls in.
inline constexpr std::array<Control, 9> kControls = {
    kUnLoadApp,   kSetPosSize, kSetTopScreen, kApply,       kTemp34,
    kShowSeconds, kDate,       kReload,       kOpacityEdit,
};

// The edit box's text at creation, before the first activation sets the opacity.
inline constexpr std::string_view kOpacityEditInitialText = "185";

} // namespace zentrik::settings::command_form
