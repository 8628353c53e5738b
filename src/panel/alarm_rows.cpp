/*
 * Sets each alarm row's Daily label from its date box, and moves the pointer to a client point
 * while the keyboard-focus flag is set.
 */
#include "panel/alarm_rows.h"

#include "panel/main_form.h"
#include "panel/widgets/date_picker.h"

#include <QCursor>
#include <QLineEdit>

namespace zentrik::panel {

AlarmRows::AlarmRows(TWinT1& form) : form_(form) {}

void AlarmRows::ShowDailyLabels()
{
    for (const AlarmRowControls& row : form_.ui().rows)
        row.daily->setVisible(!row.date->isChecked());
}

void AlarmRows::MovePointerTo(int x, int y)
{
    if (!form_.focusFlag().value())
        return;
    // QCursor::setPos takes global coordinates, so the client point is mapped first.
    QCursor::setPos(form_.screen(), form_.mapToGlobal(QPoint(x, y)));
}

} // namespace zentrik::panel
