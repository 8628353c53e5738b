// The logging category of the control panel.
#pragma once

#include <QLoggingCategory>

namespace zentrik::log {

Q_DECLARE_LOGGING_CATEGORY(panel)

} // namespace zentrik::log
