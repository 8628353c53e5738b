// The panel's message boxes behind an interface, so tests see what the user would be told.
// Texts are the product's own and reach the box unchanged; "\r" in them breaks the line.
#pragma once

#include <string>

class QWidget;

namespace zentrik::panel {

enum class BoxIcon { None, Information, Warning, Error, Question };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A box with an OK button; returns when it is closed.
    virtual void Message(const std::string& text, const std::string& caption, BoxIcon icon) = 0;
    // Yes and No; true for Yes.
    virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
};

// QMessageBox, owned by the window that is active (or `fallbackOwner`).
class MessageBoxes final : public Dialogs {
public:
    explicit MessageBoxes(QWidget* fallbackOwner) : owner_(fallbackOwner) {}
    void Message(const std::string& text, const std::string& caption, BoxIcon icon) override;
    bool Confirm(const std::string& text, const std::string& caption) override;

private:
    QWidget* owner_;
};

// "\r" and "\r\n" as line breaks, for Qt.
std::string LineBreaks(const std::string& text);

} // namespace zentrik::panel
