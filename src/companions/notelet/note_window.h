// The note: a small window that stays on top with the alarm's time and message, and Dismiss and
// Snooze buttons. It is published in the window directory (class "Notelet", caption the
// message), so other programs and scripts find it and press its buttons like a user.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace zentrik::companions {

class NoteWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kClassName = "Notelet";

    NoteWindow(const QString& message, const QString& iconPath, QWidget* parent = nullptr);

    // The time and date the note shows, as the user's locale writes them.
    void setWhen(const QString& time, const QString& date);
    // Below the time: when the alarm first rang, once it has been snoozed.
    void setSnoozedSince(const QString& time);
    // Above the message: the alarm passed unseen, and the line says when it was due.
    void setMissed(const QString& line);
    // Below the message: the alarm's program or document that could not be started.
    void setNotStarted(const QString& line);
    // Top right, below the clock, stepped down by `stack` notes already open.
    void placeOnScreen(int stack);

signals:
    void dismissClicked();
    void snoozeClicked(int minutes);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* time_ = nullptr;
    QLabel* date_ = nullptr;
    QLabel* snoozed_ = nullptr;
    QLabel* missed_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* notStarted_ = nullptr;
};

} // namespace zentrik::companions
