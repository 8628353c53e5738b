/*
 * Defines the panel's logging category, named "zentrik.panel", which the header declares.
 */
#include "panel/core/panel_log.h"

namespace zentrik::log {

Q_LOGGING_CATEGORY(panel, "zentrik.panel")

} // namespace zentrik::log
