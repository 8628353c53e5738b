#include "movie/qt/movie_widget.h"

#include "movie/qt/movie_accessible_p.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zentrik::movie {
namespace {

// A movie that is late for its next frame still leaves the event loop room to breathe.
constexpr int kMinFrameIntervalMs = 15;

} // namespace

// The player calls back from any thread; the widget may be gone by then. The destructor clears
// `target` under `mu`, so a call either finishes with a live widget or finds none.
struct MovieWidget::Relay {
    std::mutex mu;
    MovieWidget* target = nullptr;
};

MovieWidget::MovieWidget(QWidget* parent)
    : QWidget(parent), player_(std::make_unique<Player>()), relay_(std::make_shared<Relay>())
{
    static const bool accessible = [] {
        QAccessible::installFactory(&MovieAccessibleFactory);
        return true;
    }();
    (void)accessible;
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    relay_->target = this;
    player_->SetChangeNotifier([relay = relay_] {
        std::lock_guard lock(relay->mu);
        MovieWidget* w = relay->target;
        if (w == nullptr)
            return;
        // With redraw off the next refresh shows the changes: only a command needs the GUI
        // thread now.
        if (!w->redraw_.load(std::memory_order_relaxed) && !w->player_->HasPendingCommands())
            return;
        if (!w->changePosted_.exchange(true))
            QMetaObject::invokeMethod(w, &MovieWidget::onPlayerChanged, Qt::QueuedConnection);
    });
    animation_.setSingleShot(true);
    connect(&animation_, &QTimer::timeout, this, [this] {
        if (redraw_)
            update();
    });
}

MovieWidget::~MovieWidget()
{
    {
        std::lock_guard lock(relay_->mu);
        relay_->target = nullptr;
    }
    player_->SetChangeNotifier(nullptr);
}

QSize MovieWidget::PixelSize(QSize logical, qreal devicePixelRatio)
{
    return {static_cast<int>(std::lround(logical.width() * devicePixelRatio)),
            static_cast<int>(std::lround(logical.height() * devicePixelRatio))};
}

void MovieWidget::setRedrawEnabled(bool enabled)
{
    redraw_ = enabled;
    if (enabled)
        scheduleAnimation();
    else
        animation_.stop();
}

void MovieWidget::setFrameHook(std::function<void(QImage&)> hook)
{
    frameHook_ = std::move(hook);
}

void MovieWidget::refresh()
{
    renderNow();
    repaint();
}

bool MovieWidget::render()
{
    return renderNow();
}

QImage MovieWidget::lastFrame() const
{
    return image_.copy();
}

bool MovieWidget::pressButton(const std::string& id)
{
    if (!player_->Press(id))
        return false;
    dispatchCommands();
    return true;
}

void MovieWidget::onPlayerChanged()
{
    changePosted_ = false;
    dispatchCommands();
    if (redraw_ && player_->NeedsRender())
        update();
}

void MovieWidget::dispatchCommands()
{
    player_->DispatchCommands([this](const FSCommand& c) {
        emit fsCommand(QString::fromStdString(c.Command), QString::fromStdString(c.Args));
    });
}

bool MovieWidget::renderNow()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = PixelSize(size(), dpr);
    if (!player_->Render(frame_, pixels.width(), pixels.height(), dpr))
        return false;
    // The frame's buffer is kept from render to render; the image only points at it.
    image_ = QImage(frame_.Pixels.data(), frame_.Width, frame_.Height, frame_.Stride,
                    QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(dpr);
    change_ = QRegion();
    for (const FrameRect& r : frame_.Changed)
        change_ += QRect(r.X, r.Y, r.Width, r.Height);
    if (frameHook_ && !image_.isNull())
        frameHook_(image_);
    announceButtons();
    emit frameRendered();
    return true;
}

void MovieWidget::announceButtons()
{
    if (!QAccessible::isActive())
        return;
    std::vector<std::string> ids;
    for (const MovieButton& b : player_->Buttons())
        ids.push_back(b.Id);
    if (ids == announcedButtons_)
        return;
    announcedButtons_ = std::move(ids);
    QAccessibleEvent event(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}

void MovieWidget::scheduleAnimation()
{
    if (!redraw_ || animation_.isActive())
        return;
    const int delay = player_->NextFrameDelayMs();
    if (delay >= 0)
        animation_.start(std::max(delay, kMinFrameIntervalMs));
}

void MovieWidget::paintEvent(QPaintEvent*)
{
    if (redraw_ || image_.isNull())
        renderNow();
    // Drawn over whatever lies below: the parent's background in a panel, a cleared
    // translucent backing store in a top-level window.
    QPainter painter(this);
    if (!image_.isNull())
        painter.drawImage(rect(), image_);
    scheduleAnimation();
}

void MovieWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const qreal dpr = devicePixelRatioF();
        if (player_->Click(event->position().x() * dpr, event->position().y() * dpr))
            dispatchCommands();
    }
    QWidget::mouseReleaseEvent(event);
}

void MovieWidget::mouseMoveEvent(QMouseEvent* event)
{
    const qreal dpr = devicePixelRatioF();
    bool over = player_->Hover(event->position().x() * dpr, event->position().y() * dpr);
    setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void MovieWidget::leaveEvent(QEvent* event)
{
    player_->Hover(-1e9, -1e9);
    unsetCursor();
    QWidget::leaveEvent(event);
}

} // namespace zentrik::movie
