/*
 * Moves values between a PanelValues record and the panel's controls and PanelState. ApplyValues
 * writes a loaded record into the widgets in a fixed order. ApplyCaptions sets control texts by
 * object name from the settings' captions table. CollectValues reads the widgets back into a fresh
 * record for the full store, using OwnEnabled and PickerDateString.
 */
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
    // Only labels and buttons take a caption; any other control found under a caption's name is
    // left as it is.
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
}

} // namespace

bool OwnEnabled(const QWidget* control)
{
    // setEnabled(false) on the control itself sets WA_ForceDisabled, while a disabled parent only
    // sets WA_Disabled, so this stays true for an enabled ShowDate on a locked page.
    return !control->testAttribute(Qt::WA_ForceDisabled);
}

std::string PickerDateString(const widgets::DatePicker* picker)
{
    // An unchecked picker stores no date: the text is empty rather than the date the picker still
    // holds.
    if (!picker->isChecked())
        return {};
    const QDate d = picker->date();
    return FormatDateString(CalendarDate{d.year(), d.month(), d.day()});
}

void ApplyValues(TWinT1Controls& ui, PanelState& state, const PanelValues& v)
{
    state.Opacity = v.Opacity;
    ui.CheckWin->setChecked(v.CheckWin);
    ui.SpinEditEDelay->setValue(v.Edelay);
    ui.ESobj->setText(Q(v.Sobj));
    ui.ESet1->setText(Q(v.Set1));
    ui.ESet2->setText(Q(v.Set2));
    ui.EH1->setText(Q(v.HSend1));
    ui.EH2->setText(Q(v.HSend2));
    ui.EH3->setText(Q(v.HSend3));
    ui.CheckBoxBEEP->setChecked(v.BpClk);
    // Switches and beep boxes in the keys' own numbering, from the bottom row up.
    for (std::size_t i = ui.Rows.size(); i-- > 0;)
        ui.Rows[i].Check->setChecked(v.Rows[i].Armed);
    for (std::size_t i = ui.Rows.size(); i-- > 0;)
        ui.Rows[i].Beep->setChecked(v.Rows[i].Beep);
    ui.ShowDate->setChecked(v.ShowDate);
    ui.ShowSec->setChecked(v.ShowSec);
    // DateSupport is the inverse of QQQ, and CollectValues writes QQQ from ShowDate's own Enabled,
    // so the pair goes round the store and back.
    state.DateSupport = !v.QQQ;
    for (std::size_t i = ui.Rows.size(); i-- > 0;)
        ui.Rows[i].Time->setTime(QTime(v.Rows[i].Time.Hour, v.Rows[i].Time.Minute));
    // The date texts go into the state as stored, not into the pickers; plain assignments run no
    // change handler, so this loop's direction does not matter.
    for (std::size_t i = 0; i < ui.Rows.size(); ++i)
        state.DateStrings[i] = v.Rows[i].Date;
    for (std::size_t i = ui.Rows.size(); i-- > 0;)
        ui.Rows[i].Message->setText(Q(v.Rows[i].Message));
    ui.EStrtMuv->setText(Q(v.SkinPath));
    for (std::size_t i = ui.Rows.size(); i-- > 0;)
        ui.Rows[i].File->setText(Q(v.Rows[i].File));
    state.OuterSize = ConstrainWindowSize(v.W, v.H);
    ui.PageC1->setTabVisible(1, v.Transmit);
    ui.EopenAdd->setText(Q(v.AddExec));
    // Last, once every switch holds its loaded value, each row's time edit is enabled exactly when
    // its switch is checked.
    for (const AlarmRowControls& row : ui.Rows)
        row.Time->setEnabled(row.Check->isChecked());
}

void ApplyCaptions(QWidget& form, TWinT1Controls& ui, const PanelValues& v)
{
    const auto captions = settings::Captions();
    // Captions pair by index with the settings' table and stop at the shorter of the two; a name
    // with no matching child under form is skipped.
    for (std::size_t i = 0; i < captions.size() && i < v.Captions.size(); ++i) {
        const QString name = QString::fromLatin1(
            captions[i].Control.data(), static_cast<qsizetype>(captions[i].Control.size()));
        if (QWidget* control = form.findChild<QWidget*>(name))
            SetCaption(control, Q(v.Captions[i]));
    }
    // The headings lie over their groups' frames: as wide as their text.
    ui.StaticText1->adjustSize();
    ui.StaticText6->adjustSize();
}

PanelValues CollectValues(const TWinT1Controls& ui, const PanelState& state)
{
    // Fields not assigned below, such as the captions, the size and Transmit, keep what a
    // default-built PanelValues holds.
    PanelValues v;
    v.Opacity = state.Opacity;
    v.CheckWin = ui.CheckWin->isChecked();
    v.Edelay = ui.SpinEditEDelay->value();
    v.Sobj = S(ui.ESobj->text());
    v.Set1 = S(ui.ESet1->text());
    v.Set2 = S(ui.ESet2->text());
    v.HSend1 = S(ui.EH1->text());
    v.HSend2 = S(ui.EH2->text());
    v.HSend3 = S(ui.EH3->text());
    v.BpClk = ui.CheckBoxBEEP->isChecked();
    for (std::size_t i = 0; i < ui.Rows.size(); ++i) {
        const AlarmRowControls& row = ui.Rows[i];
        RowValues& out = v.Rows[i];
        out.Armed = row.Check->isChecked();
        out.Beep = row.Beep->isChecked();
        const QTime t = row.Time->time();
        out.Time = TimeOfDay{t.hour(), t.minute()};
        out.Date = PickerDateString(row.Date);
        out.Message = S(row.Message->text());
        out.File = S(row.File->text());
    }
    v.ShowDate = ui.ShowDate->isChecked();
    v.ShowSec = ui.ShowSec->isChecked();
    v.QQQ = OwnEnabled(ui.ShowDate);
    v.SkinPath = S(ui.EStrtMuv->text());
    v.AddExec = S(ui.EopenAdd->text());
    return v;
}

} // namespace zentrik::panel
