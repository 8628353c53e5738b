// The large message editor RichEdit1 over the pages: opened by a double click in one of the ten
// one-line edits (alarm messages, additional variables), closed by a double click or Enter,
// committed by Apply and OK.
//
// The edits it serves hold one line, and so does every value of the settings file. A pasted text
// may carry line breaks; they become blanks when the text goes back into its edit (OneLine), so
// the edit shows exactly what will be stored and what the clock's message will read.
#pragma once

#include "panel/pages/panel_context.h"
#include "settings/edit_limits.h"

#include <QObject>
#include <QString>

class QLineEdit;

namespace zentrik::panel {

using settings::edit_limits::kTooLongText;
inline constexpr const char* kTooLongCaption = "Stop!";
using settings::edit_limits::kAlarmMessageLimit;

// Every line break (CR LF, CR, LF, vertical tab, form feed, next line, line and paragraph
// separators) as one blank.
QString OneLine(const QString& text);

class MessageEditor final : public QObject {
public:
    // Which edit the editor works on: 11..14 the alarm messages Es1..Es4, 21..23 ESobj, ESet1,
    // ESet2, 24..26 EH1, EH2, EH3; 0 before the first opening. Kept after closing.
    static constexpr int kCodes[] = {11, 12, 13, 14, 21, 22, 23, 24, 25, 26};

    // Connects its handlers to the form's controls.
    explicit MessageEditor(PanelContext& context);

    int Tag() const { return tag_; }
    // The edit of a code; nullptr for any other number.
    QLineEdit* EditOf(int code) const;

    // A double click in the edit of `code` (FRW11Es1DblClick ...).
    void Open(int code);
    // A double click in the editor or Enter (RichEdit1DblClick, RichEdit1KeyDown): the text goes
    // back, then the edit's action button is clicked (Apply, BBS or BBSh).
    void Close();
    // Apply and OK: when the editor is open on one of the ten edits, its text goes back without
    // any action and the editor is left hidden, disabled and empty; true when it did.
    bool Commit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // RichEdit1Change: the "Stop!" warning for alarm messages past the limit.
    void LengthWatch();
    // Light colour, disabled, text back into `edit`, hidden, emptied.
    void TakeBack(QLineEdit* edit);

    PanelContext& ctx_;
    int tag_ = 0;
};

} // namespace zentrik::panel
