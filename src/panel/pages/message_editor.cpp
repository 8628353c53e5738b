#include "panel/pages/message_editor.h"

#include "panel/desktop/colours.h"
#include "panel/desktop/dialogs.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QValidator>

namespace zentrik::panel {

namespace {

// The pause after closing: input that comes meanwhile is handled after it.
constexpr unsigned kClosingPauseMs = 300;

bool IsAlarmMessage(int code)
{
    return code >= 11 && code <= 14;
}

// Runs the button's click handlers as a mouse click would, also while the button's page is
// disabled (the editor disables the whole frame), where Qt would not pass a click on.
void Click(QAbstractButton* button)
{
    emit button->clicked(false);
}

// Keeps the edits the editor serves on one line whatever is pasted or dropped into them directly:
// a validator may rewrite what it checks, and the edit then shows the rewritten text.
class OneLineValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = OneLine(input);
        return Acceptable;
    }
};

} // namespace

QString OneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            out += u' ';
            break;
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029': out += u' '; break;
        default: out += QChar(c); break;
        }
    }
    return out;
}

MessageEditor::MessageEditor(PanelContext& context) : QObject(nullptr), ctx_(context)
{
    TWinT1Controls& ui = ctx_.Ui;
    for (const int code : kCodes) {
        QLineEdit* edit = EditOf(code);
        edit->installEventFilter(this);
        edit->setValidator(new OneLineValidator(edit));
    }
    ui.RichEdit1->installEventFilter(this);
    ui.RichEdit1->viewport()->installEventFilter(this);
    connect(ui.RichEdit1, &QPlainTextEdit::textChanged, this, [this] { LengthWatch(); });
}

QLineEdit* MessageEditor::EditOf(int code) const
{
    const TWinT1Controls& ui = ctx_.Ui;
    switch (code) {
    case 11: return ui.Rows[0].Message;
    case 12: return ui.Rows[1].Message;
    case 13: return ui.Rows[2].Message;
    case 14: return ui.Rows[3].Message;
    case 21: return ui.ESobj;
    case 22: return ui.ESet1;
    case 23: return ui.ESet2;
    case 24: return ui.EH1;
    case 25: return ui.EH2;
    case 26: return ui.EH3;
    default: return nullptr;
    }
}

void MessageEditor::Open(int code)
{
    QLineEdit* edit = EditOf(code);
    if (edit == nullptr)
        return;
    TWinT1Controls& ui = ctx_.Ui;
    tag_ = code;
    // Whatever a command left it in, the editor opens ready for typing.
    ui.RichEdit1->setEnabled(true);
    SetColour(ui.RichEdit1, SystemColour::Cream);
    ui.RichEdit1->clear();
    ui.RichEdit1->show();
    ui.RichEdit1->raise();
    ui.FRW11->setEnabled(false);
    // A change like any other: a message already past the limit is warned about at once.
    ui.RichEdit1->setPlainText(edit->text());
    ui.RichEdit1->setFocus(Qt::OtherFocusReason);
    ui.RichEdit1->selectAll();
}

void MessageEditor::TakeBack(QLineEdit* edit)
{
    QPlainTextEdit* editor = ctx_.Ui.RichEdit1;
    SetColour(editor, SystemColour::Light3D);
    editor->setEnabled(false);
    const QString text = OneLine(editor->toPlainText());
    // Whole: an edit's maximum length must not cut what comes back.
    if (edit->maxLength() < text.size())
        edit->setMaxLength(int(text.size()));
    edit->setText(text);
    editor->hide();
    editor->clear();
}

void MessageEditor::Close()
{
    TWinT1Controls& ui = ctx_.Ui;
    if (QLineEdit* edit = EditOf(tag_)) {
        TakeBack(edit);
        if (IsAlarmMessage(tag_))
            Click(ui.BBprimenit);
        else if (tag_ <= 23)
            Click(ui.BBS);
        else
            Click(ui.BBSh);
    }
    ctx_.Services.Sleeper->Sleep(kClosingPauseMs);
    ui.FRW11->setEnabled(true);
    ui.RichEdit1->setEnabled(true);
    SetColour(ui.RichEdit1, SystemColour::Cream);
}

bool MessageEditor::Commit()
{
    QLineEdit* edit = EditOf(tag_);
    if (!ctx_.Ui.RichEdit1->isVisible() || edit == nullptr)
        return false;
    TakeBack(edit);
    return true;
}

void MessageEditor::LengthWatch()
{
    if (!IsAlarmMessage(tag_) || ctx_.Ui.RichEdit1->toPlainText().size() <= kAlarmMessageLimit)
        return;
    ctx_.Services.Dialogs->Message(kTooLongText, kTooLongCaption, BoxIcon::Information);
}

bool MessageEditor::eventFilter(QObject* watched, QEvent* event)
{
    QPlainTextEdit* editor = ctx_.Ui.RichEdit1;
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == editor->viewport()) {
            Close();
            return true;
        }
        // A disabled edit (the message of a row that is off) still passes its events through
        // here, but takes no double click.
        for (const int code : kCodes)
            if (watched == EditOf(code) && EditOf(code)->isEnabled()) {
                Open(code);
                return true;
            }
    } else if (event->type() == QEvent::KeyPress && watched == editor) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter closes with any of Shift, Ctrl or Alt held, and never breaks the line.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Close();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zentrik::panel
