// The "Addition " page: the six free texts with their colour rule and send buttons (BBS, BBSh)
// and the delay SpinEditEDelay. BBS stores the texts (the clock does not read them; it is only
// looked for, to say whether it runs); BBSh hands EH1..EH3 to the header movie.
#pragma once

#include <QObject>

namespace zentrik::panel {

class TWinT1;

inline constexpr const char* kClockNotStartedSaved = "Clock is not started,\r Settings saved.";
inline constexpr const char* kNoTopMovie = "Cannot find a top movie. \r";

class Additions final : public QObject {
public:
    // Connects its handlers to the form's controls.
    explicit Additions(TWinT1& form);

    void BBSClick();
    void BBShClick();
    void SpinEditEDelayChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TWinT1& form_;
};

} // namespace zentrik::panel
