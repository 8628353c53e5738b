// The keyboard-focus flag: whether the input the panel is handling came from the Tab key, so a
// control that gets the focus may bring the mouse pointer along. Every queued input event sets
// it anew: a Tab key (with or without Shift, pressed or released) sets it, any other key, mouse
// or wheel input clears it. It is true from start-up until the first queued input, and whoever
// moves the focus on the keyboard's behalf may set it.
#pragma once

#include <QObject>

namespace zentrik::panel {

class KeyboardFocusFlag {
public:
    bool Value() const { return value_; }
    void Set(bool value) { value_ = value; }
    // One queued input: `isTab` says whether it was the Tab key.
    void OnQueuedInput(bool isTab) { value_ = isTab; }

private:
    bool value_ = true;
};

// The application-wide hook: watches the input events the window system delivers (not events
// the program sends itself) before any widget sees them; it never handles or changes them.
class FocusFlagHook final : public QObject {
public:
    explicit FocusFlagHook(KeyboardFocusFlag& flag, QObject* parent = nullptr)
        : QObject(parent), flag_(flag)
    {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardFocusFlag& flag_;
};

} // namespace zentrik::panel
