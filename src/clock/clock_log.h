// The logging category of the clock.
#pragma once

#include <QLoggingCategory>

namespace zentrik::log {

Q_DECLARE_LOGGING_CATEGORY(clock)

} // namespace zentrik::log
