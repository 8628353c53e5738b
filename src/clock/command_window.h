// TMainClkXP, the command form: a one-pixel, frameless, top-most window in the top-right
// corner whose controls other programs press through the window layer. It starts the panel on
// a right-click or the hot key and runs the close handshake.
#pragma once

#include "clock/clock_controller.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QCheckBox;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace zentrik::clock {

class TMainClkXP final : public QWidget, public CommandView {
    Q_OBJECT
public:
    explicit TMainClkXP(ClockState& state, QWidget* parent = nullptr);
    ~TMainClkXP() override;

    // Wires the actions; the controller is made after the form because it needs the form.
    void setController(ClockController* controller);
    // Runs once the close has been allowed and done: the process may end.
    void setOnClosed(std::function<void()> onClosed);

    // Top-right pixel of the primary screen.
    void placeAtTopRight();

    QPushButton* temp34() const { return button3_; }

    // CommandView
    void SetCheckStates(bool showSeconds, bool showDate) override;
    void SetEdit2Text(const std::string& text) override;
    std::string Edit2Text() const override;
    void ShowError(const std::string& caption, const std::string& text) override;
    void CloseForm() override;
    void WaitUntil(const std::function<bool()>& done) override;

    // True once the shutdown has run.
    bool closed() const { return closed_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool CloseRequestedByMessage() const;

    ClockState& state_;
    ClockController* controller_ = nullptr;
    std::function<void()> onClosed_;
    bool closeRequested_ = false; // our own close (UnLoadApp, the face's close box)
    bool closing_ = false;
    bool closed_ = false;

    QPushButton* button1_ = nullptr;
    QPushButton* button4_ = nullptr;
    QPushButton* button12_ = nullptr;
    QPushButton* button2_ = nullptr;
    QPushButton* button3_ = nullptr;
    QCheckBox* checkBox1_ = nullptr;
    QCheckBox* checkBox2_ = nullptr;
    QPushButton* button5_ = nullptr;
    QLineEdit* edit2_ = nullptr;

    // The open error box of each kind (its caption): a new error takes over its text instead of
    // opening another, so a flood of bad input cannot open a flood of windows.
    std::map<QString, QPointer<QMessageBox>> errorBoxes_;
};

} // namespace zentrik::clock
