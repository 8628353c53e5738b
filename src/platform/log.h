// Diagnostics of the shared facilities, one logging category per facility (each program declares
// its own beside its code: zentrik.clock, zentrik.panel, zentrik.companion), so a user can
// turn on what they need (QT_LOGGING_RULES="zentrik.window.debug=true"). Messages carry no
// program name: each program sets it once in main with InstallLogPrefix. The texts the user reads
// in message boxes are not diagnostics and never go here.
#pragma once

#include <QLoggingCategory>

namespace zentrik::log {

Q_DECLARE_LOGGING_CATEGORY(profile)
Q_DECLARE_LOGGING_CATEGORY(window)
Q_DECLARE_LOGGING_CATEGORY(session)
Q_DECLARE_LOGGING_CATEGORY(x11)

// Every message from here on starts with "<program>: " and its category, on standard error.
void InstallLogPrefix(const char* program);

} // namespace zentrik::log
