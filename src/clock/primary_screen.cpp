/*
 * Keeps an atomic copy of the primary screen's width: it follows whichever screen is primary, and
 * each geometry change of that screen reads the width again.
 */
#include "clock/primary_screen.h"

#include <QGuiApplication>
#include <QScreen>

namespace zentrik::clock {

PrimaryScreenWidth::PrimaryScreenWidth(QObject* parent) : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &PrimaryScreenWidth::Follow);
    Follow(QGuiApplication::primaryScreen());
}

void PrimaryScreenWidth::Follow(QScreen* screen)
{
    // The old screen's connection goes first, so only the current primary's geometry changes reach
    // Read.
    disconnect(geometry_);
    if (screen != nullptr)
        geometry_ = connect(screen, &QScreen::geometryChanged, this, &PrimaryScreenWidth::Read);
    Read();
}

void PrimaryScreenWidth::Read()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    width_ = screen != nullptr ? screen->geometry().width() : 0;
}

} // namespace zentrik::clock
