// Limits of the panel's text boxes that the clock and the settings file live with.
#pragma once

namespace zentrik::settings::edit_limits {

// The longest alarm message the user can type; longer ones (from the settings file or the
// message editor) are kept whole, and the message editor warns about them.
inline constexpr int kAlarmMessageLimit = 253;
inline constexpr const char* kTooLongText = "There should not be more than 253 characters";

// A caret position past the end of any path: a path box put there shows the end of a long
// path - the file name - rather than the start of its folder.
inline constexpr int kCaretAtEnd = 12000;

} // namespace zentrik::settings::edit_limits
