// The "Control" page: the four alarm rows in their group box, the column captions and the skin
// line.
#include "panel/layout/panel_layout.h"

#include "panel/desktop/colours.h"
#include "panel/desktop/icons.h"
#include "panel/widgets/date_picker.h"
#include "panel/widgets/file_edit.h"
#include "panel/widgets/time_picker.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>

namespace zentrik::panel {

namespace {

// Top row down: switch, time, date, daily label, message, file button, file, beep box, and the
// captions above the message and file edits.
struct RowNames {
    const char* check;
    const char* time;
    const char* date;
    const char* daily;
    const char* message;
    const char* fileButton;
    const char* file;
    const char* beep;
    const char* messageCaption;
    const char* fileCaption;
};
constexpr RowNames kRowNames[4] = {
    {"CheckVddd", "TimeP1", "Date_1", "Ez1", "Es1", "BitBtn1", "Eo1", "CheckBoxAdd4", "LCap1",
     "LFopen3"},
    {"CheckVccc", "TimeP2", "Date_2", "Ez2", "Es2", "BitBtn2", "Eo2", "CheckBoxAdd3", "LCap2",
     "LFopen2"},
    {"CheckVbbb", "TimeP3", "Date_3", "Ez3", "Es3", "BitBtn3", "Eo3", "CheckBoxAdd2", "LCap3",
     "LFopen1"},
    {"CheckVaaa", "TimeP4", "Date_4", "Ez4", "Es4", "BitBtn4", "Eo4", "CheckBoxAdd1", "LCap4",
     "LFopen"},
};

constexpr const char* kDailyText = "     Daily";

QLabel* Caption(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = MakeControl<QLabel>(parent, name, geometry);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// What a screen reader calls a row's controls: the row's captions sit over the top row only
// and may be empty, and most of the controls show no text of their own. Rows count from the
// top, as the user sees them.
void NameRow(AlarmRowControls& row, int number)
{
    const auto name = [number](const char* pattern) {
        return QString::fromLatin1(pattern).arg(number);
    };
    row.Check->setAccessibleName(name("Alarm %1 on"));
    row.Time->setAccessibleName(name("Alarm %1 time"));
    row.Date->box()->setAccessibleName(name("Alarm %1 has a date"));
    row.Date->edit()->setAccessibleName(name("Alarm %1 date"));
    row.Message->setAccessibleName(name("Alarm %1 message"));
    row.FileButton->setAccessibleName(name("Choose a file for alarm %1"));
    row.File->setAccessibleName(name("Alarm %1 file"));
    row.Beep->setAccessibleName(name("Alarm %1 beep"));
}

} // namespace

void BuildControlPage(QWidget* page, TWinT1Controls& ui)
{
    // AlignSendBox moves the box (and the beep column's caption with it) to its fixed place in
    // the form once the page control has placed the page.
    ui.SendBox = MakeControl<QGroupBox>(page, "SendBox", QRect(2, 4, 616, 164));
    ui.LWhen = Caption(ui.SendBox, "LWhen", QRect(23, 8, 74, 16));

    const QDate earliest(layout::kEarliestYear, layout::kEarliestMonth, layout::kEarliestDay);
    const QIcon openIcon = FolderIcon();
    for (std::size_t i = 0; i < ui.Rows.size(); ++i) {
        const RowNames& n = kRowNames[i];
        AlarmRowControls& row = ui.Rows[i];
        const int top = layout::kRowTops[i];

        row.MessageCaption = Caption(ui.SendBox, n.messageCaption, QRect(203, top - 17, 190, 16));
        row.FileCaption = Caption(ui.SendBox, n.fileCaption, QRect(423, top - 17, 168, 16));

        row.Check = MakeControl<QCheckBox>(ui.SendBox, n.check, QRect(2, top + 1, 17, 17));
        row.Time = MakeControl<widgets::TimePicker>(ui.SendBox, n.time, QRect(21, top, 77, 21));
        row.Time->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        row.Date = MakeControl<widgets::DatePicker>(ui.SendBox, n.date, QRect(99, top, 99, 21));
        row.Date->setMinimumDate(earliest);
        // A date is stored with two digits of the year, read back in 2000..2099.
        row.Date->setMaximumDate(QDate(2099, 12, 31));
        row.Daily = MakeControl<QLineEdit>(ui.SendBox, n.daily, QRect(118, top + 2, 61, 17));
        row.Daily->setText(QString::fromLatin1(kDailyText));
        row.Daily->setReadOnly(true);
        row.Daily->setFrame(false);
        row.Daily->setFocusPolicy(Qt::NoFocus);
        SetColour(row.Daily, SystemColour::BtnFace);
        row.Message = MakeControl<QLineEdit>(ui.SendBox, n.message, QRect(201, top, 194, 21));
        row.FileButton =
            MakeControl<QPushButton>(ui.SendBox, n.fileButton, QRect(399, top - 1, 22, 23));
        row.FileButton->setIcon(openIcon);
        row.FileButton->setAutoDefault(false);
        row.File = MakeControl<widgets::FileEdit>(ui.SendBox, n.file, QRect(421, top, 172, 21));
        row.Beep = MakeControl<QCheckBox>(ui.SendBox, n.beep, QRect(596, top + 1, 17, 17));
        NameRow(row, static_cast<int>(i) + 1);
    }
    // Tab order: row by row, switch, time, date, message, file button, beep box.
    QWidget* previous = nullptr;
    for (const AlarmRowControls& row : ui.Rows)
        for (QWidget* w :
             {static_cast<QWidget*>(row.Check), static_cast<QWidget*>(row.Time),
              static_cast<QWidget*>(row.Date), static_cast<QWidget*>(row.Message),
              static_cast<QWidget*>(row.FileButton), static_cast<QWidget*>(row.Beep)}) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        }

    // The beep column's caption lies on the page, over the box's frame.
    ui.STadd = Caption(page, "STadd", QRect(2 + 585, 4 + 8, 32, 16));
    ui.STadd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The skin line.
    ui.LabelStrtMuv = Caption(page, "LabelStrtMuv", QRect(8, 176, 92, 20));
    QFont bold = ui.LabelStrtMuv->font();
    bold.setBold(true);
    ui.LabelStrtMuv->setFont(bold);
    SetFontColour(ui.LabelStrtMuv, SystemColour::DkShadow3D);
    ui.BBStartMuv = MakeControl<QPushButton>(page, "BBStartMuv", QRect(100, 175, 22, 22));
    ui.BBStartMuv->setIcon(openIcon);
    ui.BBStartMuv->setAutoDefault(false);
    ui.EStrtMuv = MakeControl<widgets::FileEdit>(page, "EStrtMuv", QRect(126, 176, 488, 21));
    ui.EStrtMuv->setAccessibleName(QStringLiteral("Skin file"));
    ui.BBStartMuv->setAccessibleName(QStringLiteral("Choose a skin"));
}

} // namespace zentrik::panel
