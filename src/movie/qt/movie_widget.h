// Shows a movie player in a widget: paints its frames at the screen's pixel density, turns
// clicks and pointer moves into the movie's commands and hover state, and delivers the
// movie's commands on the GUI thread.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "movie/player.h"

namespace zentrik::movie {

class MovieWidget : public QWidget {
    Q_OBJECT
public:
    explicit MovieWidget(QWidget* parent = nullptr);
    ~MovieWidget() override;

    // Safe to use from any thread (see Player).
    Player& player() { return *player_; }

    // Off: changes to the movie no longer repaint the widget (it keeps showing the last
    // frame) until refresh() or until redraw is turned on again and something changes.
    void setRedrawEnabled(bool enabled);
    bool redrawEnabled() const { return redraw_; }

    // Renders and repaints at once, whether redraw is on or not.
    void refresh();

    // A copy of the last rendered frame (premultiplied ARGB32, device pixels); transparent
    // where the movie draws nothing.
    QImage lastFrame() const;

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
    void scheduleAnimation();

    std::unique_ptr<Player> player_;
    std::shared_ptr<Relay> relay_;
    Frame frame_;
    QImage image_;
    bool redraw_ = true;
    QTimer animation_;
};

} // namespace zentrik::movie
