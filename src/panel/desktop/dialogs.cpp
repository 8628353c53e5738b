/*
 * Shows plain-text message and confirmation boxes through QMessageBox, first turning Windows-style
 * line breaks into "\n".
 */
#include "panel/desktop/dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace zentrik::panel {

std::string LineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "\r\n" pair and a lone "\r" each become one "\n", and a lone "\n" passes unchanged:
        // "a\r\nb\rc" gives "a\nb\nc".
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

QMessageBox::Icon IconOf(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::None: return QMessageBox::NoIcon;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBoxes::Message(const std::string& text, const std::string& caption, BoxIcon icon)
{
    // The active window owns the box when there is one; otherwise the fallback owner given at
    // construction does.
    QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : owner_;
    QMessageBox box(IconOf(icon), QString::fromStdString(caption),
                    QString::fromStdString(LineBreaks(text)), QMessageBox::Ok, owner);
    // Plain text makes markup-like text show literally instead of being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool MessageBoxes::Confirm(const std::string& text, const std::string& caption)
{
    QWidget* owner = QApplication::activeWindow() ? QApplication::activeWindow() : owner_;
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                    QString::fromStdString(LineBreaks(text)), QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setTextFormat(Qt::PlainText);
    // Closing the box any way other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}

} // namespace zentrik::panel
