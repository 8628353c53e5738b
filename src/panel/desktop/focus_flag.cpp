/*
 * Watches application events and updates the keyboard-focus flag from input the window system
 * delivers.
 */
#include "panel/desktop/focus_flag.h"

#include <QEvent>
#include <QKeyEvent>

namespace zentrik::panel {

bool FocusFlagHook::eventFilter(QObject* watched, QEvent* event)
{
    // Only spontaneous events count, so events the program sends itself leave the flag as it is.
    if (event->spontaneous()) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Presses and releases of Tab or Shift+Tab set the flag; every other key clears it.
            flag_.OnQueuedInput(key == Qt::Key_Tab || key == Qt::Key_Backtab);
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TabletPress: flag_.OnQueuedInput(false); break;
        default: break;
        }
    }
    // The base filter does not stop the event, so every widget still receives it.
    return QObject::eventFilter(watched, event);
}

} // namespace zentrik::panel
