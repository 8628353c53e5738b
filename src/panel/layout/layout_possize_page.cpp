// The "Pos/Size/Terminate" page: the clock's position, size, opacity, date and seconds; its
// termination; the beep switch.
#include "panel/layout/panel_layout.h"

#include "panel/widgets/track_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace zentrik::panel {

namespace {

// The size is a fixed 200 by 16 with no adjustSize, and no text is set here. The filled background
// covers the box's top edge. Created after its box, as a later sibling the heading is drawn above
// it.
QLabel* Heading(QWidget* page, const char* name, QPoint at)
{
    auto* heading = MakeControl<QLabel>(page, name, QRect(at, QSize(200, 16)));
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setContentsMargins(0, 0, 4, 0);
    heading->setAutoFillBackground(true);
    return heading;
}

// Every button here has autoDefault off, so focusing one never makes it the default button.
QPushButton* Button(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* b = MakeControl<QPushButton>(parent, name, geometry);
    b->setAutoDefault(false);
    return b;
}

} // namespace

void BuildPosSizePage(QWidget* page, TWinT1Controls& ui)
{
    ui.GroupBox11 = MakeControl<QGroupBox>(page, "GroupBox11", QRect(6, 10, 356, 190));
    ui.Button1 = Button(ui.GroupBox11, "Button1", QRect(12, 20, 130, 26));
    ui.Button2 = Button(ui.GroupBox11, "Button2", QRect(150, 20, 130, 26));
    ui.Label1 = MakeControl<QLabel>(ui.GroupBox11, "Label1", QRect(14, 58, 60, 18));
    ui.Label1->setTextFormat(Qt::PlainText);
    // The value edit has no frame and a transparent base, so it reads like text on the group box
    // beside its label.
    ui.Edit1 = MakeControl<QLineEdit>(ui.GroupBox11, "Edit1", QRect(76, 58, 44, 18));
    ui.Edit1->setFrame(false);
    ui.Edit1->setAutoFillBackground(false);
    QPalette clear = ui.Edit1->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    ui.Edit1->setPalette(clear);
    // Ten pixels of margin on each side give 336 within the 356-wide box.
    ui.TrackBar1 =
        MakeControl<widgets::TrackBar>(ui.GroupBox11, "TrackBar1", QRect(10, 78, 336, 32));
    ui.TrackBar1->setAccessibleName(QStringLiteral("Opacity"));
    ui.Edit1->setAccessibleName(QStringLiteral("Opacity value"));
    ui.ShowDate = MakeControl<QCheckBox>(ui.GroupBox11, "ShowDate", QRect(12, 122, 330, 20));
    ui.ShowSec = MakeControl<QCheckBox>(ui.GroupBox11, "ShowSec", QRect(12, 148, 330, 20));
    ui.StaticText1 = Heading(page, "StaticText1", QPoint(14, 2));

    // The box sits at 6 + 356 + 8 = 370. Its three 70-wide buttons start at 12, 87 and 162, with
    // 5-pixel gaps, so the last ends at 232, leaving 12 pixels to the box's edge at 244.
    ui.GroupBoxTerm = MakeControl<QGroupBox>(page, "GroupBoxTerm", QRect(370, 10, 244, 96));
    ui.BBUnLoad = Button(ui.GroupBoxTerm, "BBUnLoad", QRect(12, 24, 70, 54));
    ui.BBRun = Button(ui.GroupBoxTerm, "BBRun", QRect(87, 24, 70, 54));
    ui.BBUnInst = Button(ui.GroupBoxTerm, "BBUnInst", QRect(162, 24, 70, 54));
    ui.StaticText6 = Heading(page, "StaticText6", QPoint(378, 2));
    // Their captions (set at creation) are drawn on two padded lines; read as one line.
    ui.BBUnLoad->setAccessibleName(QStringLiteral("Close Clock"));
    ui.BBRun->setAccessibleName(QStringLiteral("Restart Clock"));
    ui.BBUnInst->setAccessibleName(QStringLiteral("Uninstall Clock"));

    // The beep switch lies on the page itself, below the termination box, which ends at y 106.
    ui.CheckBoxBEEP = MakeControl<QCheckBox>(page, "CheckBoxBEEP", QRect(376, 122, 236, 20));
    // At 582 + 32 = 614, the image's right edge lines up with the termination box (370 + 244).
    ui.Image1 = MakeControl<QLabel>(page, "Image1", QRect(582, 166, 32, 32));
    ui.Image1->setAlignment(Qt::AlignCenter);
}

} // namespace zentrik::panel
