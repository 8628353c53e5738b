#include "panel/widgets/track_bar.h"

namespace zentrik::panel::widgets {

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, kMaximum);
    setSingleStep(1);
    setPageStep(5);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setValue(kDesignedPosition);
    // QSlider reports valueChanged only for a different value, by the user or the program.
    connect(this, &QSlider::valueChanged, this, &TrackBar::changed);
}

} // namespace zentrik::panel::widgets
