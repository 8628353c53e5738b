// The logging category of the companions (Notelet, Chimer, Pauser, the uninstaller).
#pragma once

#include <QLoggingCategory>

namespace zentrik::log {

Q_DECLARE_LOGGING_CATEGORY(companion)

} // namespace zentrik::log
