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
    TWinT1Controls& ui = ctx_.ui;
    for (std::size_t i = 0; i < ui.rows.size(); ++i) {
        const AlarmRowControls& row = ui.rows[i];
        // The switch's click comes with every change of its state, the program's too, and only
        // then: the settings load relies on it.
        QObject::connect(row.check, &QCheckBox::toggled, this, [this, i] { SwitchClick(i); });
        QObject::connect(row.date, &widgets::DatePicker::changed, this,
                         [this, i] { DateChange(i); });
        QObject::connect(row.fileButton, &QPushButton::clicked, this,
                         [this, i] { FileButtonClick(i); });
        new TypingLimit(row.message, settings::edit_limits::kAlarmMessageLimit);
    }
    QObject::connect(ui.Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget* old, QWidget* now) { FocusChanged(old, now); });
    ui.Timer1->start();
}

void AlarmRows::ShowDailyLabels()
{
    for (const AlarmRowControls& row : ctx_.ui.rows)
        row.daily->setVisible(!row.date->isChecked());
}

void AlarmRows::RowOn(std::size_t i, bool setDateColour)
{
    const AlarmRowControls& row = ctx_.ui.rows[i];
    SetFontColour(row.daily, SystemColour::WindowText);
    SetColour(row.time, SystemColour::Window);
    SetFontColour(row.message, SystemColour::WindowText);
    row.message->setEnabled(true);
    SetColour(row.message, SystemColour::Window);
    SetFontColour(row.file, SystemColour::WindowText);
    SetColour(row.file, SystemColour::Window);
    row.beep->setEnabled(true);
    if (setDateColour)
        SetColour(row.date, row.date->isChecked() ? SystemColour::Window : SystemColour::BtnFace);
}

void AlarmRows::RowOff(std::size_t i)
{
    const AlarmRowControls& row = ctx_.ui.rows[i];
    SetColour(row.time, SystemColour::BtnFace);
    SetColour(row.date, SystemColour::BtnFace);
    SetColour(row.message, SystemColour::BtnFace);
    SetColour(row.file, SystemColour::BtnFace);
    SetFontColour(row.message, SystemColour::GrayText);
    SetFontColour(row.file, SystemColour::GrayText);
    row.message->setEnabled(false);
    row.beep->setEnabled(false);
    SetFontColour(row.daily, SystemColour::GrayText);
}

void AlarmRows::SwitchClick(std::size_t i)
{
    const AlarmRowControls& row = ctx_.ui.rows[i];
    const bool on = row.check->isChecked();
    row.time->setEnabled(on);
    row.date->setEnabled(on);
    row.fileButton->setEnabled(on);
    if (on)
        RowOn(i, true);
    else
        RowOff(i);
}

void AlarmRows::Timer1Timer()
{
    TWinT1Controls& ui = ctx_.ui;
    for (const AlarmRowControls& row : ui.rows)
        row.fileButton->setEnabled(row.check->isChecked());
    for (std::size_t i = 0; i < ui.rows.size(); ++i) {
        if (ui.rows[i].check->isChecked())
            RowOn(i, false);
        else
            RowOff(i);
    }
    ui.Timer1->stop();
}

void AlarmRows::DateChange(std::size_t i)
{
    widgets::DatePicker* picker = ctx_.ui.rows[i].date;
    SetColour(picker, picker->isChecked() ? SystemColour::Window : SystemColour::BtnFace);
    ShowDailyLabels();
    // A row that had no date when the panel started offers today when its box gets ticked; a row
    // that had one keeps the date on show. Only the ticking does it: a date the user then picks
    // is a change too, and must stay.
    const bool ticked = picker->isChecked() && !boxTicked_[i];
    boxTicked_[i] = picker->isChecked();
    if (ctx_.state.dateStrings[i].empty() && ticked) {
        const platform::LocalDateTime now = ctx_.services.time->Now();
        picker->setDate(QDate(now.year, now.month, now.day));
    }
}

void AlarmRows::FileButtonClick(std::size_t i)
{
    TWinT1Controls& ui = ctx_.ui;
    PanelState& state = ctx_.state;
    ui.Pn1->setEnabled(false);
    {
        QFileDialog dialog(&ctx_.window);
        dialog.setObjectName(QStringLiteral("OpenDialog1"));
        dialog.setNameFilter(QStringLiteral("All files (*)"));
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Qt's own dialog: a desktop's dialog may refuse the name of a script not written yet.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.selectFile(QString::fromStdString(state.lastChosenFile));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            TakeChosenFile(i, dialog.selectedFiles().constFirst());
        }
    }
    ctx_.startTimerFl();
}

void AlarmRows::TakeChosenFile(std::size_t i, const QString& chosen)
{
    if (HasLineBreak(chosen)) {
        ctx_.services.dialogs->Message(kLineBreakInFileName, ctx_.applicationTitle(),
                                       BoxIcon::Information);
        return;
    }
    ctx_.state.lastChosenFile = chosen.toStdString();
    widgets::FileEdit* file = ctx_.ui.rows[i].file;
    file->setText(chosen);
    file->SetCaret(settings::edit_limits::kCaretAtEnd);
}

void AlarmRows::MovePointerTo(int x, int y)
{
    if (!ctx_.focusFlag.Value())
        return;
    QCursor::setPos(ctx_.window.screen(), ctx_.window.mapToGlobal(QPoint(x, y)));
}

bool AlarmRows::PointOf(const QWidget* control, QPoint& point) const
{
    if (control == nullptr)
        return false;
    const TWinT1Controls& ui = ctx_.ui;
    auto owns = [control](const QWidget* w) { return w == control || w->isAncestorOf(control); };
    for (std::size_t i = 0; i < ui.rows.size(); ++i) {
        const AlarmRowControls& row = ui.rows[i];
        const layout::RowPoints& p = layout::kRowPoints[i];
        const std::pair<const QWidget*, QPoint> controls[] = {
            {row.check, p.check},
            {row.time, p.time},
            {row.date, p.date},
            {row.message, p.message},
            {row.fileButton, p.fileButton},
            {row.beep, p.beep},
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
    if (now == nullptr || now->window() != &ctx_.window)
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
