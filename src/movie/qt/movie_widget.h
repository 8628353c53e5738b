// Shows a movie player in a widget: paints its frames at the screen's pixel density, turns
// clicks and pointer moves into the movie's commands and hover state, and delivers the
// movie's commands on the GUI thread.
//
// The player's setters may come from any thread; while redraw is on, the widget repaints after
// them (one queued wake-up however many changes arrive meanwhile). While redraw is off only a
// movie's command wakes the GUI thread; the picture changes at the next refresh().
//
// Assistive technology sees the movie's buttons as push buttons under the widget, named by the
// movie (an element's <title>) and pressed as a click on them would.
#pragma once

#include "movie/player.h"

#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentrik::movie {

class MovieWidget : public QWidget {
    Q_OBJECT
public:
    explicit MovieWidget(QWidget* parent = nullptr);
    // Detaches from the player first: a change reported by another thread meanwhile no longer
    // reaches the widget. Whoever drives the player from another thread must have stopped by
    // the time the widget (and its player) goes.
    ~MovieWidget() override;

    // Safe to use from any thread (see Player).
    Player& player() { return *player_; }

    // Off: changes to the movie no longer repaint the widget (it keeps showing the last
    // frame) until refresh() or until redraw is turned on again and something changes.
    void setRedrawEnabled(bool enabled);
    bool redrawEnabled() const { return redraw_.load(std::memory_order_relaxed); }

    // Renders and repaints at once, whether redraw is on or not.
    void refresh();
    // Renders a new frame if the movie changed, without painting it: for a host that shows the
    // frame its own way (and repaints when it cannot). The frame hook and frameRendered run as
    // for every new frame. True when there is a new frame.
    bool render();

    // Runs on the GUI thread on every newly rendered frame, before it is shown and before
    // frameRendered; may change the pixels in place (premultiplied ARGB32, device pixels).
    void setFrameHook(std::function<void(QImage&)> hook);

    // The frame on screen (after the hook), valid until the next render; null before the first.
    const QImage& currentFrame() const { return image_; }
    // The part of the frame the last render drew anew (device pixels); the rest kept its pixels,
    // including what the frame hook made of them.
    const QRegion& lastChange() const { return change_; }
    // A copy of the frame on screen; transparent where the movie draws nothing.
    QImage lastFrame() const;

    // Sends the command of the movie's button `id` (Player::Buttons) as a click on it does;
    // false when the frame on screen shows no such button. How keyboards and screen readers,
    // which cannot point, press the buttons.
    bool pressButton(const std::string& id);

    // Device pixels for a widget of `logical` size at `devicePixelRatio`: rounded to the
    // nearest, as Qt sizes a window's backing store, so a frame maps 1:1 onto it.
    static QSize PixelSize(QSize logical, qreal devicePixelRatio);

signals:
    void fsCommand(const QString& command, const QString& args);
    // A new frame was rendered (the host may reshape its window from it).
    void frameRendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Relay;

    void onPlayerChanged();
    void dispatchCommands();
    bool renderNow();
    // Tells assistive technology when the buttons the movie shows are other ones.
    void announceButtons();
    void scheduleAnimation();

    std::unique_ptr<Player> player_;
    std::shared_ptr<Relay> relay_;
    std::function<void(QImage&)> frameHook_;
    Frame frame_;
    QImage image_; // shows frame_'s pixels without a copy
    QRegion change_;
    // Read by the player's notifier on whichever thread changed the movie.
    std::atomic<bool> redraw_{true};
    // A wake-up is queued to the GUI thread and has not run yet.
    std::atomic<bool> changePosted_{false};
    QTimer animation_;
    // The buttons assistive technology was last told about, by id.
    std::vector<std::string> announcedButtons_;
};

} // namespace zentrik::movie
