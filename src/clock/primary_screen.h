// The width of the primary screen as it is now, readable from any thread: the scheduler's
// LoadSettings computes the face's default left edge from it and must not touch a QScreen.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>

class QScreen;

namespace zentrik::clock {

class PrimaryScreenWidth final : public QObject {
    Q_OBJECT
public:
    // Follows the primary screen from now on (GUI thread): its size changes, and another screen
    // becoming primary (a monitor plugged in, unplugged or chosen in the display settings).
    explicit PrimaryScreenWidth(QObject* parent = nullptr);

    // Any thread. 0 while there is no screen at all.
    int Width() const { return width_.load(); }

private:
    void Follow(QScreen* screen);
    void Read();

    std::atomic<int> width_{0};
    QMetaObject::Connection geometry_;
};

} // namespace zentrik::clock
