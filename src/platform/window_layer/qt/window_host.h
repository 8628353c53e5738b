// The owner's side of the window layer: publishes Qt widgets as windows that other processes (and
// this process's own worker threads) find by class and caption, and turns the messages they send
// into what a user's click or typing would do.
#pragma once

#include "platform/window_layer/windows.h"

#include <QObject>
#include <QString>
#include <memory>

class QWidget;

namespace zentrik::platform {

class WindowHostPrivate;

// One per process; lives on the GUI thread and serves messages there, one at a time, in the order
// they arrive. Created on first use (after the QApplication); every call is GUI-thread only.
class WindowHost : public QObject {
    Q_OBJECT
public:
    static WindowHost& instance();

    // Publishes a top-level widget under a window class; its caption is windowTitle(), kept
    // current. Its descendant controls are published as its children in focus (tab) order:
    // QPushButton as "TButton", QCheckBox as "TCheckBox", QLineEdit as "TEdit", caption = text(),
    // kept current. Controls added later are picked up. Publishing again changes the class.
    // Returns no window when the runtime folder cannot be used (the reason goes to the log).
    HWND publish(QWidget* topLevel, const QString& className);

    // The handle of a published top-level widget or control; no window when it is not published.
    // For posting to one's own controls (a worker thread pressing a button).
    HWND handleOf(const QWidget* widget) const;

    // Withdraws the window and its controls; also happens when the widget is destroyed.
    void unpublish(QWidget* topLevel);

    // Captions of buttons are looked at once a second. A program whose thread wakes once a second
    // anyway (the clock's face) looks at them from that wake-up with lookAtCaptions() after
    // setCaptionLooksDriven(true), so the host's own timer does not wake the thread a second time
    // at another moment of the second; false gives the looks back to the host's timer.
    void setCaptionLooksDriven(bool driven);
    void lookAtCaptions();

    // Frames that were malformed, truncated, oversized, of an unknown kind or from another user.
    quint64 droppedFrames() const;

    // The message being handled right now on the GUI thread, 0 when none. A close query uses it
    // to tell a WM_CLOSE from another program apart from the window manager's close button.
    unsigned currentMessage() const;

    ~WindowHost() override;

private:
    WindowHost();
    friend class WindowHostPrivate;
    std::unique_ptr<WindowHostPrivate> d;
};

} // namespace zentrik::platform
