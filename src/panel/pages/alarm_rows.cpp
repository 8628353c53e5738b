#include "panel/pages/alarm_rows.h"

#include "panel/desktop/colours.h"
#include "panel/desktop/dialogs.h"
#include "panel/layout/panel_layout.h"
#include "panel/widgets/date_picker.h"
#include "panel/widgets/file_edit.h"
#include "settings/edit_limits.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace zentrik::panel {

namespace {

// Limits what the user types, not what the program puts in: a message longer than the limit
// (from the settings file or the message editor) stays whole and can still be shortened, but
// typing cannot make it longer. QLineEdit's own maximum length would cut such texts at setText(),
// so it holds only while the edit has the keyboard focus, which typing and pasting need, and then
// never below the length of the text on show.
class TypingLimit final : public QObject {
public:
    TypingLimit(QLineEdit* edit, int limit) : QObject(edit), edit_(edit), limit_(limit)
    {
        edit->setMaxLength(kNoLimit);
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (edit_->hasFocus())
                Hold();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            Hold();
        else if (event->type() == QEvent::FocusOut)
            edit_->setMaxLength(kNoLimit);
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kNoLimit = std::numeric_limits<int>::max();
    void Hold() { edit_->setMaxLength(std::max<int>(limit_, int(edit_->text().size()))); }

    QLineEdit* edit_;
    int limit_;
};

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

AlarmRows::AlarmRows(PanelContext& context) : ctx_(context)
{
    TWinT1Controls& ui = ctx_.Ui;
    for (std::size_t i = 0; i < ui.Rows.size(); ++i) {
        const AlarmRowControls& row = ui.Rows[i];
        // The switch's click comes with every change of its state, the program's too, and only
        // then: the settings load relies on it.
        QObject::connect(row.Check, &QCheckBox::toggled, this, [this, i] { SwitchClick(i); });
        QObject::connect(row.Date, &widgets::DatePicker::changed, this,
                         [this, i] { DateChange(i); });
        QObject::connect(row.FileButton, &QPushButton::clicked, this,
                         [this, i] { FileButtonClick(i); });
        new TypingLimit(row.Message, settings::edit_limits::kAlarmMessageLimit);
    }
    QObject::connect(ui.Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
    ui.Timer1->start();
}

void AlarmRows::ShowDailyLabels()
{
    for (const AlarmRowControls& row : ctx_.Ui.Rows)
        row.Daily->setVisible(!row.Date->isChecked());
}

void AlarmRows::RowOn(std::size_t i, bool setDateColour)
{
    const AlarmRowControls& row = ctx_.Ui.Rows[i];
    SetFontColour(row.Daily, SystemColour::WindowText);
    SetColour(row.Time, SystemColour::Window);
    SetFontColour(row.Message, SystemColour::WindowText);
    row.Message->setEnabled(true);
    SetColour(row.Message, SystemColour::Window);
    SetFontColour(row.File, SystemColour::WindowText);
    SetColour(row.File, SystemColour::Window);
    row.Beep->setEnabled(true);
    if (setDateColour)
        SetColour(row.Date, row.Date->isChecked() ? SystemColour::Window : SystemColour::BtnFace);
}

void AlarmRows::RowOff(std::size_t i)
{
    const AlarmRowControls& row = ctx_.Ui.Rows[i];
    SetColour(row.Time, SystemColour::BtnFace);
    SetColour(row.Date, SystemColour::BtnFace);
    SetColour(row.Message, SystemColour::BtnFace);
    SetColour(row.File, SystemColour::BtnFace);
    SetFontColour(row.Message, SystemColour::GrayText);
    SetFontColour(row.File, SystemColour::GrayText);
    row.Message->setEnabled(false);
    row.Beep->setEnabled(false);
    SetFontColour(row.Daily, SystemColour::GrayText);
}

void AlarmRows::SwitchClick(std::size_t i)
{
    const AlarmRowControls& row = ctx_.Ui.Rows[i];
    const bool on = row.Check->isChecked();
    row.Time->setEnabled(on);
    row.Date->setEnabled(on);
    row.FileButton->setEnabled(on);
    if (on)
        RowOn(i, true);
    else
        RowOff(i);
}

void AlarmRows::Timer1Timer()
{
    TWinT1Controls& ui = ctx_.Ui;
    for (const AlarmRowControls& row : ui.Rows)
        row.FileButton->setEnabled(row.Check->isChecked());
    for (std::size_t i = 0; i < ui.Rows.size(); ++i) {
        if (ui.Rows[i].Check->isChecked())
            RowOn(i, false);
        else
            RowOff(i);
    }
    ui.Timer1->stop();
}

void AlarmRows::DateChange(std::size_t i)
{
    widgets::DatePicker* picker = ctx_.Ui.Rows[i].Date;
    SetColour(picker, picker->isChecked() ? SystemColour::Window : SystemColour::BtnFace);
    ShowDailyLabels();
    // A row that had no date when the panel started offers today when its box gets ticked; a row
    // that had one keeps the date on show. Only the ticking does it: a date the user then picks
    // is a change too, and must stay.
    const bool ticked = picker->isChecked() && !boxTicked_[i];
    boxTicked_[i] = picker->isChecked();
    if (ctx_.State.DateStrings[i].empty() && ticked) {
        const platform::LocalDateTime now = ctx_.Services.Time->Now();
        picker->setDate(QDate(now.Year, now.Month, now.Day));
    }
}

void AlarmRows::FileButtonClick(std::size_t i)
{
    TWinT1Controls& ui = ctx_.Ui;
    PanelState& state = ctx_.State;
    ui.Pn1->setEnabled(false);
    {
        QFileDialog dialog(&ctx_.Window);
        dialog.setObjectName(QStringLiteral("OpenDialog1"));
        dialog.setNameFilter(QStringLiteral("All files (*)"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Qt's own dialog: a desktop's dialog may refuse the name of a script not written yet.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.selectFile(QString::fromStdString(state.LastChosenFile));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            TakeChosenFile(i, dialog.selectedFiles().constFirst());
        }
    }
    ctx_.StartTimerFl();
}

void AlarmRows::TakeChosenFile(std::size_t i, const QString& chosen)
{
    if (HasLineBreak(chosen)) {
        ctx_.Services.Dialogs->Message(kLineBreakInFileName, ctx_.ApplicationTitle(),
                                       BoxIcon::Information);
        return;
    }
    ctx_.State.LastChosenFile = chosen.toStdString();
    widgets::FileEdit* file = ctx_.Ui.Rows[i].File;
    file->setText(chosen);
    file->SetCaret(settings::edit_limits::kCaretAtEnd);
}

void AlarmRows::MovePointerTo(int x, int y)
{
    if (!ctx_.FocusFlag.Value())
        return;
    QCursor::setPos(ctx_.Window.screen(), ctx_.Window.mapToGlobal(QPoint(x, y)));
}

bool AlarmRows::PointOf(const QWidget* control, QPoint& point) const
{
    if (control == nullptr)
        return false;
    const TWinT1Controls& ui = ctx_.Ui;
    auto owns = [control](const QWidget* w) { return w == control || w->isAncestorOf(control); };
    for (std::size_t i = 0; i < ui.Rows.size(); ++i) {
        const AlarmRowControls& row = ui.Rows[i];
        const layout::RowPoints& p = layout::kRowPoints[i];
        const std::pair<const QWidget*, QPoint> controls[] = {
            {row.Check, p.Check},
            {row.Time, p.Time},
            {row.Date, p.Date},
            {row.Message, p.Message},
            {row.FileButton, p.FileButton},
            {row.Beep, p.Beep},
        };
        for (const auto& [w, at] : controls)
            if (owns(w)) {
                point = at;
                return true;
            }
    }
    const std::pair<const QWidget*, QPoint> buttons[] = {
        {ui.BBok, layout::kOkPoint},
        {ui.BBprimenit, layout::kApplyPoint},
        {ui.BBVremya, layout::kChangeTimePoint},
        {ui.BBexit, layout::kQuitPoint},
    };
    for (const auto& [w, at] : buttons)
        if (owns(w)) {
            point = at;
            return true;
        }
    return false;
}

// A control "is entered" when the focus comes to it from outside it: moving between the parts of
// one control (the date picker's box and its date) is no entry.
//
// Focus that comes with the window's activation (from no widget) counts only the first time: at
// start-up the activation's focus moves happen before the window is active and show up then.
// Later the window comes back to the control that had the focus, which is no entry; the flag
// could still hold a Tab the panel saw before the user left it.
void AlarmRows::FocusChanged(QWidget* old, QWidget* now)
{
    if (now == nullptr || now->window() != &ctx_.Window)
        return;
    if (old == nullptr) {
        if (activated_)
            return;
        activated_ = true;
    }
    QPoint point;
    if (!PointOf(now, point))
        return;
    QPoint oldPoint;
    if (old != nullptr && PointOf(old, oldPoint) && oldPoint == point)
        return;
    MovePointerTo(point.x(), point.y());
}

} // namespace zentrik::panel
