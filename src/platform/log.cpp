#include "platform/log.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <string>

namespace zentrik::log {

Q_LOGGING_CATEGORY(profile, "zentrik.profile")
// Its debug messages trace every connection and message: on only when asked for.
Q_LOGGING_CATEGORY(window, "zentrik.window", QtInfoMsg)
Q_LOGGING_CATEGORY(session, "zentrik.session")
Q_LOGGING_CATEGORY(x11, "zentrik.x11")

namespace {

std::string gProgram;

void WriteMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    const QByteArray text = message.toLocal8Bit();
    const char* category = context.category != nullptr ? context.category : "default";
    // "zentrik.window" reads as "window" after the program's name.
    if (std::strncmp(category, "zentrik.", 8) == 0)
        category += 8;
    std::fprintf(stderr, "%s: %s: %s\n", gProgram.c_str(), category, text.constData());
    std::fflush(stderr);
}

} // namespace

void InstallLogPrefix(const char* program)
{
    gProgram = program;
    qInstallMessageHandler(WriteMessage);
}

} // namespace zentrik::log
