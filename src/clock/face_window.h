// TClkOsn1, the clock face: a frameless, top-most, translucent window that lets the mouse
// through and shows the movie (its MovieWidget `Flash1`) stretched to its size. Pixels the movie
// leaves empty, and pixels it paints exactly lime, are see-through; with no compositing manager
// the window is shaped to the visible pixels so the desktop still shows there.
#pragma once

#include "clock/clock_controller.h"
#include "clock/face_driver.h"
#include "clock/second_ticker.h"
#include "movie/player.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace zentrik::movie {
class MovieWidget;
}
namespace zentrik::x11 {
class CompositorWatch;
class DirectPainter;
} // namespace zentrik::x11

namespace zentrik::clock {

// The face driver's view of the player: every call goes straight to the thread-safe player.
class PlayerFace final : public FacePlayer {
public:
    explicit PlayerFace(movie::Player& player) : player_(player) {}
    int PercentLoaded() override { return player_.PercentLoaded(); }
    void TSetPropertyNum(const std::string& target, int property, double value) override
    {
        player_.TSetPropertyNum(target, property, value);
    }
    void SetVariable(const std::string& name, const std::string& value) override
    {
        player_.SetVariable(name, value);
    }
    void ForeseeVariable(const std::string& name, std::vector<std::string> values) override
    {
        player_.ForeseeVariable(name, std::move(values));
    }

private:
    movie::Player& player_;
};

// Pixels of exactly RGB(0, 255, 0), fully opaque, become transparent: the form's colour key.
void ApplyLimeKey(QImage& premultiplied);
// The same, for the pixels of `part` only.
void ApplyLimeKey(QImage& premultiplied, const QRegion& part);

// Which pixels of a frame stay in the window's shape, one bit each, so a new frame tells
// whether its outline changed by looking at the pixels it drew anew only.
class ShownPixels {
public:
    void Reset(const QImage& frame);
    bool Fits(const QImage& frame) const;
    // Takes the pixels of `area` from `frame`; true when one of them changed sides.
    bool Update(const QImage& frame, const QRect& area);

private:
    int width_ = 0;
    int height_ = 0;
    int words_ = 0; // per row
    std::vector<quint64> bits_;
};

// FaceRegion (right/bottom exclusive) as a QRegion; Whole gives a null region.
QRegion ToRegion(const FaceRegion& region);

// Timer1, the redraw timer: on or off. Its ticks are the face's wall-clock seconds, which also
// drive the hands, so the hands and the paint that shows them come in one wake-up.
class RedrawTimer {
public:
    void start() { active_ = true; }
    void stop() { active_ = false; }
    bool isActive() const { return active_; }

private:
    bool active_ = false;
};

class TClkOsn1 final : public QWidget, public FaceView {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "TClkOsn1";

    TClkOsn1(ClockState& state, const settings::ClockSettings& bounds, QWidget* parent = nullptr);
    ~TClkOsn1() override;

    movie::Player& player();

    // Where the movie's commands go (the controller's Flash1FSCommand) and what a close of the
    // face does (close the command form).
    void setOnCommand(std::function<void(const movie::FSCommand&)> onCommand);
    void setOnClose(std::function<void()> onClose);
    // What runs at every whole second (and at once when the clock was set, or the face is woken),
    // right before Timer1's paint: the face driver's cycle.
    void setOnSecond(std::function<void(platform::WaitEnd)> onSecond);

    // The top-screen look for the first show: frameless, top-most, off the task bar,
    // click-through, no shape change.
    void FirstShow();

    // FaceView
    void LoadMovie(const std::string& path) override;
    void SetBase(const std::string& base) override;
    void SetScaleMode(int mode) override;
    void SetAlpha(int alpha) override;
    void SetRegion(const FaceRegion& region) override;
    settings::FaceRect OuterRect() const override;
    FaceSize ClientSize() const override;
    void EnterPositionSize() override;
    void EnterTopScreen() override;

    int alpha() const { return alpha_; }
    bool redrawEnabled() const;
    // The picture on screen, colour key applied (device pixels).
    const QImage& lastFrame() const;
    RedrawTimer& timer1() { return timer1_; }
    movie::MovieWidget& flash1() { return *flash1_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Second(platform::WaitEnd why);
    void Timer1Timer();
    // The once-a-second paint of a skin: the new frame goes straight to the window where the
    // window system allows it, else through a repaint.
    void ShowSkinFrame();
    void ReshapeFromFrame();
    void ApplyShape();
    void ApplyTopScreenWindowState();
    QRect OuterGeometry() const;

    ClockState& state_;
    movie::MovieWidget* flash1_ = nullptr; // child, fills the face
    std::function<void(const movie::FSCommand&)> onCommand_;
    std::function<void()> onClose_;
    std::function<void(platform::WaitEnd)> onSecond_;

    SecondTicker* seconds_ = nullptr;
    int waker_ = -1;
    RedrawTimer timer1_;
    bool positionSize_ = false;
    int alpha_ = 122;
    QRegion region_; // null: the whole window
    bool compositor_ = false;
    x11::CompositorWatch* watch_ = nullptr;

    QRegion visible_;           // opaque pixels of the frame, for the shape without a compositor
    ShownPixels shown_;         // the same, pixel by pixel
    bool shapeCurrent_ = false; // visible_ belongs to the frame on screen and the server has it

    std::unique_ptr<x11::DirectPainter> painter_;
    // The window shows a frame that the backing store has not seen: the next expose repaints.
    bool storeBehind_ = false;
    QPointer<QWindow> watchedWindow_; // the native window whose exposes are watched
};

} // namespace zentrik::clock
