// Between the settings' values and the panel's controls: what the start-up load puts into the
// controls and the state, and what the full store reads back from them. The stores themselves
// (which keys, in which order, kept as the file had them) are settings_io's.
#pragma once

#include "panel/core/panel_state.h"
#include "panel/core/settings_io.h"
#include "panel/layout/panel_controls.h"

#include <string>

class QWidget;

namespace zentrik::panel {

namespace widgets {
class DatePicker;
}

// Puts the values into the controls and the state. Each assignment runs the control's change
// handler when it changes the value, as a user's change would; the order is the load's. The
// window's place and the captions are the caller's (ApplyCaptions).
void ApplyValues(TWinT1Controls& ui, PanelState& state, const PanelValues& values);

// The captions the settings give the controls of `form` that carry them.
void ApplyCaptions(QWidget& form, TWinT1Controls& ui, const PanelValues& values);

// The values the full store would write, read from the controls and the state.
PanelValues CollectValues(const TWinT1Controls& ui, const PanelState& state);

// The stored date text of what a picker shows; empty when its box is clear (every day).
std::string PickerDateString(const widgets::DatePicker* picker);

// The control's own Enabled, whatever its parents' state (a locked page does not change what
// the settings say about ShowDate).
bool OwnEnabled(const QWidget* control);

} // namespace zentrik::panel
