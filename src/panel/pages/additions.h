// The "Addition " page: the six free texts with their colour rule and send buttons (BBS, BBSh)
// and the delay SpinEditEDelay. BBS stores the texts (the clock does not read them; it is only
// looked for, to say whether it runs); BBSh hands EH1..EH3 to the header movie.
#pragma once

#include "panel/pages/panel_context.h"

#include <QObject>

namespace zentrik::panel {

inline constexpr const char* kClockNotStartedSaved = "Clock is not started,\r Settings saved.";
inline constexpr const char* kNoTopMovie = "Cannot find a top movie. \r";

class Additions final : public QObject {
public:
    // Connects its handlers to the form's controls.
    explicit Additions(PanelContext& context);

    void BBSClick();
    void BBShClick();
    void SpinEditEDelayChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PanelContext& ctx_;
};

} // namespace zentrik::panel
