// The panel's texts of time and date: the pickers' display format built by the activation's
// rules and the Windows-style pictures turned into Qt's display formats. The settings file's
// alarm times and dates are read and written by settings/time_texts.h.
#pragma once

#include "platform/time/datetime.h"
#include "settings/time_texts.h"

#include <optional>
#include <string>
#include <string_view>

namespace zentrik::panel {

// Every occurrence of `pattern`, searched from left to right without overlap and with regard to
// case, replaced; an empty pattern or one that does not occur leaves the text as it is.
std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);

// The time pickers' display format (a Windows-style picture). With the user's own time format
// (`sTimeFormat`) every "ss" is removed from it - the separator before the seconds stays, so
// "HH:mm:ss" gives "HH:mm:". Without one, the short time format: "AMPM" becomes "tt" and, when
// that changed it, every "ss" goes; when it did not, every "ss" goes and every "h" becomes "H".
std::string PickerTimeFormat(const std::optional<std::string>& sTimeFormat,
                             std::string_view shortTimeFormat);

// A Windows-style time or date picture ("h:mm tt", "dd.MM.yyyy") as a Qt display format.
// Literal text stays literal; letters Qt would read as fields are quoted.
std::string QtTimeFormat(std::string_view windowsPicture);
std::string QtDateFormat(std::string_view windowsPicture);

using settings::CalendarDate;
using settings::FormatDateString;
using settings::FormatTimeOfDay;
using settings::ParseDateString;
using settings::ParseTimeOfDay;
using settings::TimeOfDay;

} // namespace zentrik::panel
