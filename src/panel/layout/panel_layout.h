// The layout of the main form: every control created with its name, place, size and fixed
// texts, and the places in the client area that the product fixes (the pointer's points, which
// a click must find on their controls).
#pragma once

#include "panel/layout/panel_controls.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>

class QWidget;

namespace zentrik::panel {

namespace layout {

inline constexpr QRect kHeader{0, 0, 628, 145};
inline constexpr QRect kFrame{0, 146, 628, 236};
inline constexpr QRect kEditor{4, 173, 617, 203};
// Where the rows' group box has its origin in the form: rows and their points are placed from it.
inline constexpr QPoint kSendBoxOrigin{6, 176};
inline constexpr std::array<int, 4> kRowTops{25, 62, 99, 137};

// The pointer's points of each row's controls, rows top down, in the form's client area.
struct RowPoints {
    QPoint Check, Time, Date, Message, FileButton, Beep;
};
inline constexpr std::array<RowPoints, 4> kRowPoints{{
    {{16, 210}, {36, 210}, {111, 210}, {300, 214}, {412, 210}, {608, 210}},
    {{16, 247}, {36, 247}, {111, 247}, {300, 251}, {412, 247}, {608, 247}},
    {{16, 284}, {36, 284}, {111, 284}, {300, 288}, {412, 284}, {608, 284}},
    {{16, 322}, {36, 322}, {111, 322}, {300, 326}, {412, 322}, {608, 322}},
}};
inline constexpr QPoint kOkPoint{268, 399};
inline constexpr QPoint kApplyPoint{364, 399};
inline constexpr QPoint kChangeTimePoint{468, 399};
inline constexpr QPoint kQuitPoint{568, 399};

// The earliest date the date pickers offer.
inline constexpr int kEarliestYear = 2005, kEarliestMonth = 10, kEarliestDay = 28;

} // namespace layout

// A control of type W made in `parent` with its name (the widget's objectName) and place.
template <typename W>
W* MakeControl(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

// Creates every control of the form in `form` and fills `ui`. Texts that the start-up load or
// the creation set later (captions from the settings file, two-line button captions) are left
// to them.
void BuildLayout(QWidget* form, TWinT1Controls& ui);
// The parts, one per page (layout_*.cpp).
void BuildControlPage(QWidget* page, TWinT1Controls& ui);
void BuildAdditionPage(QWidget* page, TWinT1Controls& ui);
void BuildPosSizePage(QWidget* page, TWinT1Controls& ui);

// Puts the rows' group box at its fixed place in the form once the page control has placed
// its pages (which depends on the style's metrics).
void AlignSendBox(QWidget* form, TWinT1Controls& ui);

// A VCL caption with "\r" line breaks as Qt shows it.
QString CaptionText(const char* caption);

} // namespace zentrik::panel
