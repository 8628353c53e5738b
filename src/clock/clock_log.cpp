/*
 * Defines the clock's logging category, named zentrik.clock.
 */
#include "clock/clock_log.h"

namespace zentrik::log {

Q_LOGGING_CATEGORY(clock, "zentrik.clock")

} // namespace zentrik::log
