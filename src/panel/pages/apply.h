// OK (BBok) and Apply (BBprimenit): the header variables, the editor's commit, the full store,
// the clock's reload press, the autorun entry and the short chime.
//
// The store always ends before the clock is told, so the clock never reads half a set; the
// reload press is sent and waited for, so when it returns a running clock has read the file and
// reloaded its skin. Neither command starts a clock: without one they only say so.
#pragma once

#include "panel/pages/panel_context.h"

#include <QObject>

namespace zentrik::panel {

class ClockHandling;
class MessageEditor;

// The two boxes differ, each belongs to its command.
inline constexpr const char* kOkClockNotStarted = "Clock is not started, \r Settings saved. ";
inline constexpr const char* kApplyClockNotStarted = "Clock is not started,\r Settings saved.  ";

class ApplyCommands final : public QObject {
public:
    // Connects its handlers to the form's controls.
    ApplyCommands(PanelContext& context, MessageEditor& messageEditor,
                  ClockHandling& clockHandling);

    void BBokClick();
    void BBprimenitClick();

    // Creates the autorun entry when CheckWin is ticked, removes it otherwise. False when that
    // failed, which has been reported ("Unable to write to <entry>").
    bool Autorun();

private:
    void SendHeaderVariables();
    // Says so when there is no clock; then the sent press of its reload button.
    void ReloadClock(const char* notStarted);
    // After a store that failed (and said so): the panel is usable again.
    void Unlock();

    PanelContext& ctx_;
    MessageEditor& messageEditor_;
    ClockHandling& clockHandling_;
};

} // namespace zentrik::panel
