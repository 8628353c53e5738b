// A one-line edit that holds a path. It is skipped by the Tab key, and its caret can be put past
// the end of the text (settings::edit_limits::kCaretAtEnd), which shows the end of a long path -
// the file name - rather than the start of its folder.
#pragma once

#include <QLineEdit>

namespace zentrik::panel::widgets {

class FileEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit FileEdit(QWidget* parent = nullptr);

    // A position past the end puts the caret at the end.
    void SetCaret(int position);
};

} // namespace zentrik::panel::widgets
