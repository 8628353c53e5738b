/*
 * Defines the category the header declares, so filter rules can name zentrik.companion.
 */
#include "companions/companion_log.h"

namespace zentrik::log {

Q_LOGGING_CATEGORY(companion, "zentrik.companion")

} // namespace zentrik::log
