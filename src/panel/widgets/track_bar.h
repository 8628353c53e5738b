// The opacity track bar: positions 0..25 with a tick at each, no selection range. Setting the
// position by program reports a change only when the position differs, as a user's move does.
#pragma once

#include <QSlider>

namespace zentrik::panel::widgets {

class TrackBar final : public QSlider {
    Q_OBJECT
public:
    static constexpr int kMaximum = 25;
    static constexpr int kDesignedPosition = 12;

    explicit TrackBar(QWidget* parent = nullptr);

    int position() const { return value(); }
    // Clamped to 0..25; emits changed() only when the position differs.
    void setPosition(int position) { setValue(position); }

signals:
    void changed(int position);
};

} // namespace zentrik::panel::widgets
