// Each test process gets its own desktop and a Qt application on it.
#pragma once

#include "qt_test_main.h"
#include "xdesktop.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace zentrik::testing {

// The desktop of this process, shared by its tests.
inline XDesktop* Desktop()
{
    return &SharedDesktop();
}

// Processes Qt's events while waiting for `condition`.
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

inline void Pump(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

// A window painted in one colour that counts the mouse presses it gets.
class ColourWindow : public QRasterWindow {
public:
    explicit ColourWindow(QColor colour, Qt::WindowFlags flags = {}) : colour_(colour)
    {
        setFlags(flags);
    }
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(QPoint(), size()), colour_);
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }

private:
    QColor colour_;
};

inline constexpr Qt::WindowFlags kFaceFlags =
    Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// Shows `window` at `geometry` and waits until the window manager has framed and placed it.
inline bool ShowAt(QWindow* window, QRect geometry)
{
    window->setGeometry(geometry);
    window->show();
    if (!PumpUntil([&] { return window->isExposed(); }, std::chrono::seconds(10)))
        return false;
    Pump(std::chrono::milliseconds(300)); // the window manager's reparent and first paint
    return true;
}

// xdotool against the desktop.
inline RunResult XDo(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return XRun(*Desktop(), argv);
}

inline QRgb PixelAt(const QImage& shot, int x, int y)
{
    return shot.pixel(x, y) & 0xffffff;
}

} // namespace zentrik::testing
