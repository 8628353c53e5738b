// Messages to published windows, done as a user's click or typing would do them.
#include "platform/window_layer/qt/dispatcher_p.h"

#include "platform/log.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace zentrik::platform {

std::optional<transport::Answer> Dispatcher::Dispatch(const wire::Frame& frame)
{
    PublishedWindows::Control* c = windows_.Find(frame.Window);
    if (c == nullptr) {
        qCDebug(log::window, "message 0x%x to window %u: no such window", frame.Message,
                frame.Window);
        return std::nullopt;
    }
    qCDebug(log::window, "message 0x%x to window %u", frame.Message, frame.Window);
    const unsigned saved = current_;
    current_ = frame.Message;
    transport::Answer result = Handle(*c, frame);
    current_ = saved;
    // A handler may have renamed, removed or added controls; whoever looks next must see it.
    if (windows_.ControlsGone())
        windows_.RescanAll();
    else if (windows_.CaptionsChanged())
        windows_.WriteEntry();
    return result;
}

transport::Answer Dispatcher::Handle(PublishedWindows::Control& c, const wire::Frame& frame)
{
    QPointer<QWidget> widget = c.Widget;
    const bool topLevel = c.Parent == 0;
    if (frame.Message == wire::kForegroundMessage) {
        QWidget* window = widget->window();
        window->raise();
        window->activateWindow();
        return {1, {}};
    }
    if (frame.Message == WM_GETTEXT) {
        // Only a send gets the text back; a reply holds at most kMaxText bytes, cut before
        // a character rather than inside one.
        QByteArray text = CaptionOf(widget, topLevel).toUtf8();
        if (text.size() > qsizetype(wire::kMaxText)) {
            qsizetype cut = wire::kMaxText;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
            text.truncate(cut);
        }
        return {static_cast<std::intptr_t>(text.size()), text.toStdString()};
    }
    if (frame.Message == WM_SETTEXT) {
        const QString text = QString::fromUtf8(frame.Text.data(), qsizetype(frame.Text.size()));
        if (topLevel) {
            widget->setWindowTitle(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget.data())) {
            // An edit control reports every WM_SETTEXT as a change, even to the same text.
            if (edit->text() == text)
                emit edit->textChanged(text);
            else
                edit->setText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget.data())) {
            button->setText(text);
        }
        return {1, {}};
    }
    if (topLevel) {
        if (frame.Message == WM_CLOSE)
            widget->close(); // the window's close query may refuse
        return {};
    }
    // A control takes no WM_CLOSE: closing one would tear it out of its form.
    if (auto* button = qobject_cast<QAbstractButton*>(widget.data())) {
        if (frame.Message == WM_LBUTTONDOWN) {
            c.Pressed = true;
        } else if (frame.Message == WM_LBUTTONUP && c.Pressed) {
            // The release that follows a press is the click; a second release finds the
            // button no longer pressed, so down, down, up, up clicks once.
            c.Pressed = false;
            button->click();
        }
    }
    return {};
}

} // namespace zentrik::platform
