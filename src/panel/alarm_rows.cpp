#include "panel/alarm_rows.h"

#include "panel/main_form.h"
#include "panel/widgets/date_picker.h"

#include <QLineEdit>

namespace zentrik::panel {

AlarmRows::AlarmRows(TWinT1& form) : form_(form) {}

void AlarmRows::ShowDailyLabels()
{
    for (const AlarmRowControls& row : form_.ui().rows)
        row.daily->setVisible(!row.date->isChecked());
}

} // namespace zentrik::panel
