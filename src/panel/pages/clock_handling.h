// The clock's position, size, opacity, date and seconds from the "Pos/Size/Terminate" page:
// Button1, Button2, TrackBar1 with Edit1, ShowDate and ShowSec. Each operates one control of a
// running clock and never asks it anything back; with no clock only the panel's own controls
// change (and Button1 says so).
#pragma once

#include "panel/pages/panel_context.h"

#include <QObject>

namespace zentrik::panel {

inline constexpr const char* kNoClockForPosSize =
    "Cannot find a clock.\rPlease restart the Clock. ";

class ClockHandling final : public QObject {
public:
    // Connects its handlers to the form's controls.
    explicit ClockHandling(PanelContext& context);

    void TrackBar1Change();
    void Button1Click();
    // Also what the exit store runs: it must work while the page's frame is disabled, where a
    // click on the button would not reach it.
    void Button2Click();
    // Button2's work without its chime: the clock leaves its position and size mode.
    void EndPosSize();
    void ShowDateMouseUp();
    void ShowSecMouseUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelContext& ctx_;
};

} // namespace zentrik::panel
