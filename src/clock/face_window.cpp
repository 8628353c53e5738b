#include "clock/face_window.h"

#include "clock/clock_log.h"
#include "movie/qt/movie_widget.h"
#include "platform/log.h"
#include "platform/window_layer/qt/window_host.h"
#include "platform/x11/desktop.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zentrik::clock {
namespace {

constexpr Qt::WindowFlags kTopScreenFlags =
    Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
// Caption with a close box and a sizing frame, drawn by the window manager.
constexpr Qt::WindowFlags kPositionSizeFlags =
    Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::CustomizeWindowHint
    | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// Pixels more opaque than this stay when the window is shaped instead of blended.
constexpr int kShapeAlphaThreshold = 127;

// A premultiplied pixel stays in the shape: opaque enough and not the colour key (which reads
// (a, 0, a, 0) premultiplied; after the key it is transparent anyway). As x11::OpaqueRegion.
bool Shown(quint32 p)
{
    const quint32 a = p >> 24;
    return a > kShapeAlphaThreshold && !((p & 0x00FF00FFu) == 0 && ((p >> 8) & 0xFFu) == a);
}

} // namespace

void ShownPixels::Reset(const QImage& frame)
{
    width_ = frame.width();
    height_ = frame.height();
    words_ = (width_ + 63) / 64;
    bits_.assign(size_t(words_) * size_t(height_), 0);
    Update(frame, frame.rect());
}

bool ShownPixels::Fits(const QImage& frame) const
{
    return frame.width() == width_ && frame.height() == height_;
}

bool ShownPixels::Update(const QImage& frame, const QRect& area)
{
    const QRect r = area.intersected(QRect(0, 0, width_, height_));
    bool changed = false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(frame.constScanLine(y));
        quint64* bits = bits_.data() + size_t(words_) * size_t(y);
        for (int x = r.left(); x <= r.right(); ++x) {
            const quint64 bit = quint64{1} << (x & 63);
            const bool now = Shown(row[x]);
            if (now != ((bits[x >> 6] & bit) != 0)) {
                bits[x >> 6] ^= bit;
                changed = true;
            }
        }
    }
    return changed;
}

void ApplyLimeKey(QImage& image)
{
    ApplyLimeKey(image, QRegion(image.rect()));
}

void ApplyLimeKey(QImage& image, const QRegion& part)
{
    constexpr quint32 kLime = 0xFF00FF00u;
    for (const QRect& r : part.intersected(image.rect())) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x)
                if (row[x] == kLime)
                    row[x] = 0;
        }
    }
}

QRegion ToRegion(const FaceRegion& r)
{
    switch (r.Shape) {
    case FaceRegion::Kind::Whole: return {};
    case FaceRegion::Kind::Ellipse:
        return QRegion(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top, QRegion::Ellipse);
    case FaceRegion::Kind::Rect:
        return QRegion(r.Left, r.Top, std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
    }
    return {};
}

TClkOsn1::TClkOsn1(ClockState& state, const settings::ClockSettings& bounds, QWidget* parent)
    : QWidget(parent, kTopScreenFlags), state_(state)
{
    setObjectName("ClkOsn1");
    setWindowTitle(QStringLiteral("Vantor"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(false);

    flash1_ = new movie::MovieWidget(this);
    flash1_->setObjectName("Flash1");
    // Only what the render drew anew: the rest of the frame was keyed when it was drawn.
    flash1_->setFrameHook([this](QImage& frame) { ApplyLimeKey(frame, flash1_->lastChange()); });
    connect(flash1_, &movie::MovieWidget::fsCommand, this,
            [this](const QString& command, const QString& args) {
                if (onCommand_)
                    onCommand_({command.toStdString(), args.toStdString()});
            });
    connect(flash1_, &movie::MovieWidget::frameRendered, this, &TClkOsn1::ReshapeFromFrame);

    // A face larger than its screen shows nothing more and costs memory by its area (its
    // window buffer alone is a gigabyte at 16000 pixels a side): a side beyond the screen's is
    // taken as the screen's, here and when the user sizes the frame in position/size mode.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(bounds.FaceLeft, bounds.FaceTop));
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QSize limit = screen->geometry().size();
        setMaximumSize(limit);
        if (bounds.FaceWidth > limit.width() || bounds.FaceHeight > limit.height())
            qCWarning(log::clock, "the face's size %dx%d is larger than the screen; shown at %dx%d",
                      bounds.FaceWidth, bounds.FaceHeight,
                      std::min(bounds.FaceWidth, limit.width()),
                      std::min(bounds.FaceHeight, limit.height()));
    }
    setGeometry(bounds.FaceLeft, bounds.FaceTop, bounds.FaceWidth, bounds.FaceHeight);
    flash1_->setGeometry(rect());
    setWindowOpacity(alpha_ / 255.0);

    seconds_ = new SecondTicker(this);
    connect(seconds_, &SecondTicker::tick, this, &TClkOsn1::Second);
    seconds_->Start();
    // The window layer's once-a-second look at the captions rides on the same wake-up.
    if (seconds_->hasTimer())
        platform::WindowHost::instance().setCaptionLooksDriven(true);
    timer1_.start();
    // Settings replaced, or the clock closing: the driver looks at once.
    waker_ = state_.AddWaker([this] { seconds_->Wake(); });

    watch_ = new x11::CompositorWatch(this);
    compositor_ = watch_->active();
    connect(watch_, &x11::CompositorWatch::changed, this, [this](bool active) {
        // The picture stays; only the way its transparency reaches the screen changes.
        compositor_ = active;
        shapeCurrent_ = false;
        ReshapeFromFrame();
        ApplyShape();
        flash1_->update();
    });
}

// The movie widget detaches from its player before either goes; the workers that drive the
// player have been joined by then.
TClkOsn1::~TClkOsn1()
{
    state_.RemoveWaker(waker_);
}

movie::Player& TClkOsn1::player()
{
    return flash1_->player();
}

bool TClkOsn1::redrawEnabled() const
{
    return flash1_->redrawEnabled();
}

const QImage& TClkOsn1::lastFrame() const
{
    return flash1_->currentFrame();
}

void TClkOsn1::setOnCommand(std::function<void(const movie::FSCommand&)> onCommand)
{
    onCommand_ = std::move(onCommand);
}

void TClkOsn1::setOnClose(std::function<void()> onClose)
{
    onClose_ = std::move(onClose);
}

void TClkOsn1::setOnSecond(std::function<void(platform::WaitEnd)> onSecond)
{
    onSecond_ = std::move(onSecond);
}

void TClkOsn1::Second(platform::WaitEnd why)
{
    if (onSecond_)
        onSecond_(why);
    if (timer1_.isActive())
        Timer1Timer();
    if (seconds_->hasTimer())
        platform::WindowHost::instance().lookAtCaptions();
}

void TClkOsn1::ReshapeFromFrame()
{
    if (!x11::IsX11() || compositor_)
        return;
    const QImage& frame = flash1_->currentFrame();
    if (frame.isNull())
        return;
    const qreal dpr = frame.devicePixelRatio();
    // Only what the render drew anew can have changed the outline: the pixels there are held
    // against the shown-or-not bits of the frame before, and the outline is made anew only when
    // one of them differs (for most skins never: their hands turn inside the dial).
    if (shapeCurrent_ && dpr == 1.0 && shown_.Fits(frame)
        && flash1_->lastChange() != QRegion(frame.rect())) {
        bool changed = false;
        for (const QRect& r : flash1_->lastChange())
            changed = shown_.Update(frame, r) || changed;
        if (!changed)
            return;
    } else {
        shown_.Reset(frame);
    }
    QRegion visible = x11::OpaqueRegion(frame, kShapeAlphaThreshold);
    if (dpr != 1.0) {
        QRegion scaled;
        for (const QRect& r : visible)
            scaled += QRect(QPoint(int(r.left() / dpr), int(r.top() / dpr)),
                            QPoint(int(std::ceil((r.right() + 1) / dpr)) - 1,
                                   int(std::ceil((r.bottom() + 1) / dpr)) - 1));
        visible = scaled;
    }
    // Turning hands rarely change the outline: the server hears of the shape only when it did
    // change.
    if (!shapeCurrent_ || visible != visible_) {
        visible_ = visible;
        shapeCurrent_ = true;
        ApplyShape();
    }
}

void TClkOsn1::ApplyShape()
{
    if (!x11::IsX11()) {
        // Off X11 the widget's own mask is the shape.
        if (region_.isNull())
            clearMask();
        else
            setMask(region_);
        return;
    }
    QWindow* window = windowHandle();
    if (window == nullptr)
        return;
    if (compositor_) {
        if (region_.isNull())
            x11::ClearBoundingShape(window);
        else
            x11::SetBoundingShape(window, region_);
        return;
    }
    // Nothing composites: per-pixel alpha would show black, so only the visible pixels (within
    // the movie's region) are drawn at all.
    QRegion shape = shapeCurrent_ ? visible_ : QRegion(rect());
    if (!region_.isNull())
        shape &= region_;
    x11::SetBoundingShape(window, shape);
}

void TClkOsn1::ApplyTopScreenWindowState()
{
    if (QWindow* window = windowHandle()) {
        x11::SetSkipTaskbar(window);
        x11::SetAlwaysOnTop(window, true);
        x11::SetClickThrough(window, true);
    }
    ApplyShape();
}

void TClkOsn1::FirstShow()
{
    show();
    ApplyTopScreenWindowState();
    timer1_.start();
}

void TClkOsn1::Timer1Timer()
{
    if (state_.SkinInUseIsSkin()) {
        // A skin changes once a second, right after the driver turned the hands in the same
        // tick: one paint, and none in between.
        flash1_->setRedrawEnabled(false);
        ShowSkinFrame();
    } else {
        // Any other movie plays on its own and repaints whenever it changes.
        flash1_->setRedrawEnabled(true);
        flash1_->update();
    }
}

void TClkOsn1::ShowSkinFrame()
{
    // Nothing changed: the window shows the movie as it is.
    if (!flash1_->render())
        return;
    QWindow* window = windowHandle();
    if (window != nullptr && isVisible()) {
        if (!painter_)
            painter_ = std::make_unique<x11::DirectPainter>();
        const QImage& frame = flash1_->currentFrame();
        const QPoint at =
            (QPointF(flash1_->mapTo(this, QPoint(0, 0))) * frame.devicePixelRatio()).toPoint();
        bool put = true;
        for (const QRect& r : flash1_->lastChange())
            put = put && painter_->Put(window, frame, at, r);
        painter_->Flush();
        if (put) {
            if (watchedWindow_ != window) {
                if (watchedWindow_)
                    watchedWindow_->removeEventFilter(this);
                window->installEventFilter(this);
                watchedWindow_ = window;
            }
            storeBehind_ = true;
            return;
        }
    }
    flash1_->repaint();
}

bool TClkOsn1::eventFilter(QObject* watched, QEvent* event)
{
    // The expose shows the backing store: it gets the frame on screen first.
    if (watched == watchedWindow_ && event->type() == QEvent::Expose && storeBehind_) {
        storeBehind_ = false;
        flash1_->update();
    }
    return QWidget::eventFilter(watched, event);
}

void TClkOsn1::LoadMovie(const std::string& path)
{
    shapeCurrent_ = false; // the next render shapes the window anew
    movie::Player& player = flash1_->player();
    player.LoadMovie(0, path);
    // The face then stays empty and see-through; the reason goes where a user who starts the
    // clock from a terminal (or reads the session log) can find it.
    if (player.PercentLoaded() < 100)
        qCWarning(log::clock, "cannot show \"%s\": %s", path.c_str(), player.LoadError().c_str());
    // The new movie shows at once, also while a skin's redraw is off between ticks; a skin gets
    // its hands set at once rather than at the next second.
    if (isVisible())
        flash1_->refresh();
    seconds_->Wake();
}

void TClkOsn1::SetBase(const std::string& base)
{
    flash1_->player().SetBase(base);
}

void TClkOsn1::SetScaleMode(int mode)
{
    flash1_->player().SetScaleMode(mode);
}

void TClkOsn1::SetAlpha(int alpha)
{
    alpha_ = alpha;
    setWindowOpacity(alpha / 255.0);
}

void TClkOsn1::SetRegion(const FaceRegion& region)
{
    region_ = ToRegion(region);
    ApplyShape();
    flash1_->update();
}

QRect TClkOsn1::OuterGeometry() const
{
    // Asked of the window manager each time: Qt's own idea of the frame lags behind a change
    // between the two modes.
    QRect outer = geometry();
    if (positionSize_)
        if (const QWindow* window = windowHandle())
            outer = outer.marginsAdded(x11::FrameExtents(const_cast<QWindow*>(window)));
    return outer;
}

settings::FaceRect TClkOsn1::OuterRect() const
{
    const QRect r = OuterGeometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

FaceSize TClkOsn1::ClientSize() const
{
    return {width(), height()};
}

void TClkOsn1::EnterPositionSize()
{
    timer1_.stop();
    flash1_->setRedrawEnabled(true);
    flash1_->update();
    // The window manager's frame goes where the face was: the outer corner keeps its place, the
    // inner size stays and the outer size grows by the frame. (A top-level's move() places the
    // frame, setGeometry() the inside.)
    const QPoint outerCorner = OuterGeometry().topLeft();
    const QSize inner = size();
    if (QWindow* window = windowHandle())
        x11::SetClickThrough(window, false);
    positionSize_ = true;
    setWindowFlags(kPositionSizeFlags);
    resize(inner);
    move(outerCorner);
    show();
    if (QWindow* window = windowHandle()) {
        x11::SetClickThrough(window, false);
        x11::SetSkipTaskbar(window);
        x11::SetAlwaysOnTop(window, true);
    }
}

void TClkOsn1::EnterTopScreen()
{
    // The frame goes; the face keeps the outer corner where it was and the inner size the user
    // gave it.
    const QPoint outerCorner = OuterGeometry().topLeft();
    const QSize inner = size();
    positionSize_ = false;
    setWindowFlags(kTopScreenFlags);
    setGeometry(QRect(outerCorner, inner));
    show();
    ApplyTopScreenWindowState();
    timer1_.start();
}

void TClkOsn1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    flash1_->setGeometry(rect());
}

void TClkOsn1::closeEvent(QCloseEvent* event)
{
    // The face never closes on its own: a close of it closes the command form, which ends the
    // clock (and the face with it).
    event->ignore();
    if (onClose_)
        onClose_();
}

} // namespace zentrik::clock
