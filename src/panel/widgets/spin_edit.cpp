#include "panel/widgets/spin_edit.h"

#include <QLineEdit>

#include <limits>

namespace zentrik::panel::widgets {

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent)
{
    // No limits of its own: what the value may be is the owner's rule, applied in its change
    // handler.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setSingleStep(kStep);
    lineEdit()->setReadOnly(true);
    connect(this, &QSpinBox::valueChanged, this, &SpinEdit::changed);
}

} // namespace zentrik::panel::widgets
