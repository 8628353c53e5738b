#include "panel/form/value_binding.h"

#include "panel/core/time_format.h"
#include "panel/widgets/date_picker.h"
#include "panel/widgets/file_edit.h"
#include "panel/widgets/spin_edit.h"
#include "settings/settings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimeEdit>

namespace zentrik::panel {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

std::string S(const QString& text)
{
    return text.toStdString();
}

void SetCaption(QWidget* control, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

} // namespace

bool OwnEnabled(const QWidget* control)
{
    return !control->testAttribute(Qt::WA_ForceDisabled);
}

std::string PickerDateString(const widgets::DatePicker* picker)
{
    if (!picker->isChecked())
        return {};
    const QDate d = picker->date();
    return FormatDateString(CalendarDate{d.year(), d.month(), d.day()});
}

void ApplyValues(TWinT1Controls& ui, PanelState& state, const PanelValues& v)
{
    state.opacity = v.opacity;
    ui.CheckWin->setChecked(v.checkWin);
    ui.SpinEditEDelay->setValue(v.edelay);
    ui.ESobj->setText(Q(v.sobj));
    ui.ESet1->setText(Q(v.set1));
    ui.ESet2->setText(Q(v.set2));
    ui.EH1->setText(Q(v.hsend1));
    ui.EH2->setText(Q(v.hsend2));
    ui.EH3->setText(Q(v.hsend3));
    ui.CheckBoxBEEP->setChecked(v.bpClk);
    // Switches and beep boxes in the keys' own numbering, from the bottom row up.
    for (std::size_t i = ui.rows.size(); i-- > 0;)
        ui.rows[i].check->setChecked(v.rows[i].armed);
    for (std::size_t i = ui.rows.size(); i-- > 0;)
        ui.rows[i].beep->setChecked(v.rows[i].beep);
    ui.ShowDate->setChecked(v.showDate);
    ui.ShowSec->setChecked(v.showSec);
    state.dateSupport = !v.qqq;
    for (std::size_t i = ui.rows.size(); i-- > 0;)
        ui.rows[i].time->setTime(QTime(v.rows[i].time.Hour, v.rows[i].time.Minute));
    for (std::size_t i = 0; i < ui.rows.size(); ++i)
        state.dateStrings[i] = v.rows[i].date;
    for (std::size_t i = ui.rows.size(); i-- > 0;)
        ui.rows[i].message->setText(Q(v.rows[i].message));
    ui.EStrtMuv->setText(Q(v.skinPath));
    for (std::size_t i = ui.rows.size(); i-- > 0;)
        ui.rows[i].file->setText(Q(v.rows[i].file));
    state.windowSize = ConstrainWindowSize(v.w, v.h);
    ui.PageC1->setTabVisible(1, v.transmit);
    ui.EopenAdd->setText(Q(v.addExec));
    for (const AlarmRowControls& row : ui.rows)
        row.time->setEnabled(row.check->isChecked());
}

void ApplyCaptions(QWidget& form, TWinT1Controls& ui, const PanelValues& v)
{
    const auto captions = settings::Captions();
    for (std::size_t i = 0; i < captions.size() && i < v.captions.size(); ++i) {
        const QString name = QString::fromLatin1(
            captions[i].Control.data(), static_cast<qsizetype>(captions[i].Control.size()));
        if (QWidget* control = form.findChild<QWidget*>(name))
            SetCaption(control, Q(v.captions[i]));
    }
    // The headings lie over their groups' frames: as wide as their text.
    ui.StaticText1->adjustSize();
    ui.StaticText6->adjustSize();
}

PanelValues CollectValues(const TWinT1Controls& ui, const PanelState& state)
{
    PanelValues v;
    v.opacity = state.opacity;
    v.checkWin = ui.CheckWin->isChecked();
    v.edelay = ui.SpinEditEDelay->value();
    v.sobj = S(ui.ESobj->text());
    v.set1 = S(ui.ESet1->text());
    v.set2 = S(ui.ESet2->text());
    v.hsend1 = S(ui.EH1->text());
    v.hsend2 = S(ui.EH2->text());
    v.hsend3 = S(ui.EH3->text());
    v.bpClk = ui.CheckBoxBEEP->isChecked();
    for (std::size_t i = 0; i < ui.rows.size(); ++i) {
        const AlarmRowControls& row = ui.rows[i];
        RowValues& out = v.rows[i];
        out.armed = row.check->isChecked();
        out.beep = row.beep->isChecked();
        const QTime t = row.time->time();
        out.time = TimeOfDay{t.hour(), t.minute()};
        out.date = PickerDateString(row.date);
        out.message = S(row.message->text());
        out.file = S(row.file->text());
    }
    v.showDate = ui.ShowDate->isChecked();
    v.showSec = ui.ShowSec->isChecked();
    v.qqq = OwnEnabled(ui.ShowDate);
    v.skinPath = S(ui.EStrtMuv->text());
    v.addExec = S(ui.EopenAdd->text());
    return v;
}

} // namespace zentrik::panel
