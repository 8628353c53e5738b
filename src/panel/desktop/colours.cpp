/*
 * Maps the panel's system colours onto the current Qt palette and applies them to widget palettes.
 * SetColour and SetFontColour first store the colour as an integer in a dynamic property, then
 * apply it. RemapColours reads those properties back across a widget tree and applies the mapping
 * again from the application's current palette. HasColour and HasFontColour compare against the
 * same properties.
 */
#include "panel/desktop/colours.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace zentrik::panel {

namespace {

constexpr const char* kColourProperty = "zentrikColour";
constexpr const char* kFontColourProperty = "zentrikFontColour";

QColor Mix(const QColor& a, const QColor& b, double towardB)
{
    auto channel = [towardB](int x, int y) {
        // A linear blend per channel, rounded half up: blending 0 toward 255 at 0.3 gives 76.5 +
        // 0.5, so 77. The result has full alpha.
        return static_cast<int>(x + (y - x) * towardB + 0.5);
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

bool IsDark(const QColor& c)
{
    // Below half of the 0 to 255 lightness scale counts as dark.
    return c.lightness() < 128;
}

void ApplyBackground(QWidget* widget, const QColor& c)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    widget->setPalette(p);
    // Auto fill makes even plain widgets paint the new background themselves.
    widget->setAutoFillBackground(true);
}

void ApplyText(QWidget* widget, const QColor& c)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    // Three text roles cover fields, labels and buttons alike.
    widget->setPalette(p);
}

} // namespace

QColor MapColour(SystemColour colour, const QPalette& palette)
{
    // Window, and any value not listed below, maps to the active Base colour.
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    switch (colour) {
    case SystemColour::Window: return base;
    case SystemColour::BtnFace: return palette.color(QPalette::Active, QPalette::Window);
    case SystemColour::WindowText: return palette.color(QPalette::Active, QPalette::Text);
    case SystemColour::GrayText: return palette.color(QPalette::Disabled, QPalette::Text);
    case SystemColour::Light3D: return palette.color(QPalette::Active, QPalette::Midlight);
    case SystemColour::DkShadow3D:
        // Used for text: a step toward the background from the text colour, so it stays
        // readable on either kind of theme.
        return Mix(palette.color(QPalette::Active, QPalette::WindowText),
                   palette.color(QPalette::Active, QPalette::Window), 0.3);
    case SystemColour::Cream: {
        static const QColor cream(255, 251, 240);
        // On a light theme the editor's own cream; on a dark one the field colour warmed a
        // little, so the theme's light text stays readable on it.
        return IsDark(base) ? Mix(base, QColor(255, 214, 150), 0.08) : cream;
    }
    }
    return base;
}

void SetColour(QWidget* widget, SystemColour colour)
{
    // The property is recorded before the colour is applied, so RemapColours can repeat the
    // mapping later.
    widget->setProperty(kColourProperty, static_cast<int>(colour));
    ApplyBackground(widget, MapColour(colour, QApplication::palette()));
}

void SetFontColour(QWidget* widget, SystemColour colour)
{
    widget->setProperty(kFontColourProperty, static_cast<int>(colour));
    ApplyText(widget, MapColour(colour, QApplication::palette()));
}

bool HasColour(const QWidget* widget, SystemColour colour)
{
    const QVariant v = widget->property(kColourProperty);
    // An unset property is invalid, so a widget never given a colour reports false for every
    // value.
    return v.isValid() && v.toInt() == static_cast<int>(colour);
}

bool HasFontColour(const QWidget* widget, SystemColour colour)
{
    const QVariant v = widget->property(kFontColourProperty);
    return v.isValid() && v.toInt() == static_cast<int>(colour);
}

void RemapColours(QWidget* root)
{
    const QPalette theme = QApplication::palette();
    // findChildren searches recursively by default, so nested widgets are included, and root is
    // added at the front.
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.prepend(root);
    for (QWidget* w : all) {
        const QVariant background = w->property(kColourProperty);
        if (background.isValid())
            ApplyBackground(w, MapColour(static_cast<SystemColour>(background.toInt()), theme));
        const QVariant text = w->property(kFontColourProperty);
        if (text.isValid())
            ApplyText(w, MapColour(static_cast<SystemColour>(text.toInt()), theme));
    }
}

} // namespace zentrik::panel
