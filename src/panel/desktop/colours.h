// The system colours the panel's controls are described in (window, button face, window text,
// grey text, 3-D light and dark shadow, and the cream of the message editor), mapped onto the
// desktop theme's palette: a dark theme gets dark fields with light text, never a cream field
// under white text. A widget remembers which colours it was given, so a theme change while the
// panel runs maps them again.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace zentrik::panel {

enum class SystemColour { Window, BtnFace, WindowText, GrayText, Light3D, DkShadow3D, Cream };

// The colour as the theme `palette` shows it.
QColor MapColour(SystemColour colour, const QPalette& palette);

// The control's background (its "colour"): fields and plain widgets alike.
void SetColour(QWidget* widget, SystemColour colour);
// The control's text colour.
void SetFontColour(QWidget* widget, SystemColour colour);
// The colour set last with SetColour / SetFontColour, if any.
bool HasColour(const QWidget* widget, SystemColour colour);
bool HasFontColour(const QWidget* widget, SystemColour colour);

// Maps every colour set below `root` again from the application's current palette.
void RemapColours(QWidget* root);

} // namespace zentrik::panel
