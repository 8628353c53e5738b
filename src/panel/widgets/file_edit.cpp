#include "panel/widgets/file_edit.h"

#include <algorithm>

namespace zentrik::panel::widgets {

FileEdit::FileEdit(QWidget* parent) : QLineEdit(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void FileEdit::SetCaret(int position)
{
    // An unfocused QLineEdit still scrolls to keep its caret in view.
    setCursorPosition(std::clamp(position, 0, static_cast<int>(text().size())));
}

} // namespace zentrik::panel::widgets
