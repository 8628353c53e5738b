// The "Addition " page: two groups of three texts with their send buttons, and the delay.
#include "panel/layout/panel_layout.h"

#include "panel/desktop/colours.h"
#include "panel/widgets/file_edit.h"
#include "panel/widgets/spin_edit.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zentrik::panel {

namespace {

// Plain-text format keeps markup-like captions showing as typed, and the caption is read as UTF-8.
QLabel* Label(QWidget* parent, const char* name, const char* text, const QRect& geometry)
{
    auto* label = MakeControl<QLabel>(parent, name, geometry);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(text));
    return label;
}

// A heading over a group box's top edge, on the page's colour so the edge stops at it.
QLabel* Heading(QWidget* page, const char* name, const char* text, QPoint at)
{
    // The 10-pixel width is only a starting size: adjustSize below widens the label to its text
    // plus the 4-pixel right margin. The filled background hides the box edge behind the text, and
    // raise keeps the heading drawn over the group box.
    QLabel* heading = Label(page, name, text, QRect(at, QSize(10, 16)));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setContentsMargins(0, 0, 4, 0);
    heading->setAutoFillBackground(true);
    heading->adjustSize();
    heading->raise();
    return heading;
}

struct Group {
    QLineEdit* edits[3];
    QPushButton* send;
};

// Both arrays must hold three entries. Rows are 42 pixels apart from y 18: labels sit at 18, 60
// and 102, and edits at 34, 76 and 118. With a height of 21, the last edit ends at 139.
Group BuildGroup(QWidget* page, const QRect& frame, const char* const names[3],
                 const char* const labels[3], const char* sendName)
{
    auto* box = new QGroupBox(page);
    box->setGeometry(frame);
    Group g{};
    for (int i = 0; i < 3; ++i) {
        const int y = 18 + i * 42;
        // An empty name: handlers never look this label up, it only captions its edit.
        QLabel* label = Label(box, "", labels[i], QRect(12, y, 200, 16));
        g.edits[i] = MakeControl<QLineEdit>(box, names[i], QRect(12, y + 16, 236, 21));
        // The label names its edit for assistive technology.
        label->setBuddy(g.edits[i]);
        SetColour(g.edits[i], SystemColour::Light3D);
    }
    // The tall button spans all three rows, from y 20 to 139. For a 300-wide frame it sits at x
    // 260, 12 pixels right of where the edits end at 248.
    g.send = MakeControl<QPushButton>(box, sendName, QRect(frame.width() - 40, 20, 28, 119));
    // With autoDefault off, the button does not become the default when it takes focus, so Enter
    // in an edit does not press it.
    g.send->setAutoDefault(false);
    return g;
}

} // namespace

void BuildAdditionPage(QWidget* page, TWinT1Controls& ui)
{
    static const char* const kSendNames[3] = {"ESobj", "ESet1", "ESet2"};
    static const char* const kSendLabels[3] = {"Value Sobj", "Value Set1", "Value Set2"};
    static const char* const kTopNames[3] = {"EH1", "EH2", "EH3"};
    static const char* const kTopLabels[3] = {"Value HSend1", "Value HSend2", "Value HSend3"};

    // The boxes sit side by side: 6 + 300 + 8 gap puts the second at x 314.
    const Group send = BuildGroup(page, QRect(6, 10, 300, 150), kSendNames, kSendLabels, "BBS");
    ui.ESobj = send.edits[0];
    ui.ESet1 = send.edits[1];
    ui.ESet2 = send.edits[2];
    ui.BBS = send.send;
    const Group top = BuildGroup(page, QRect(314, 10, 300, 150), kTopNames, kTopLabels, "BBSh");
    ui.EH1 = top.edits[0];
    ui.EH2 = top.edits[1];
    ui.EH3 = top.edits[2];
    ui.BBSh = top.send;
    // The buttons' captions are the word spelt downwards; the name says which group they send.
    ui.BBS->setAccessibleName(QStringLiteral("Send Add Variable"));
    ui.BBSh->setAccessibleName(QStringLiteral("Send With Top Movie"));
    // Each heading is 8 pixels right of its box and at y 2, so it straddles the box's top edge at
    // y 10.
    ui.StaticSendAdd = Heading(page, "StaticSendAdd", " Send Add Variable", QPoint(14, 2));
    ui.StaticWithWin = Heading(page, "StaticWithWin", " With Top Movie", QPoint(322, 2));

    // The delay row lies below both boxes, which end at y 160.
    ui.EDelayLabel = Label(page, "EDelayLabel", "EDelay", QRect(18, 172, 50, 18));
    ui.SpinEditEDelay =
        MakeControl<widgets::SpinEdit>(page, "SpinEditEDelay", QRect(70, 170, 100, 22));
    ui.EDelayLabel->setBuddy(ui.SpinEditEDelay);

    // Carried through load and store, never shown.
    ui.Label17 = Label(page, "Label17", "Open Add Exec", QRect(314, 172, 90, 18));
    ui.BBopenAdd = MakeControl<QPushButton>(page, "BBopenAdd", QRect(404, 170, 22, 22));
    ui.EopenAdd = MakeControl<widgets::FileEdit>(page, "EopenAdd", QRect(428, 170, 186, 21));
    ui.Label17->setBuddy(ui.EopenAdd);
    ui.BBopenAdd->setAccessibleName(QStringLiteral("Choose the Open Add Exec file"));
    // Hidden controls still hold their values, so the load and store can use them.
    ui.Label17->hide();
    ui.BBopenAdd->hide();
    ui.EopenAdd->hide();
}

} // namespace zentrik::panel
