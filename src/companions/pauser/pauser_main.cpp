// Pauser: the clock starts it once a day, shortly after midnight. It is the place for daily
// housekeeping; today there is none, so it writes one line to the session's log (standard
// error, which the desktop collects) and ends at once. It shows nothing, makes no sound and
// touches no file.
#include "companions/companion_log.h"
#include "platform/log.h"
#include "platform/time/datetime.h"

int main(int, char**)
{
    using namespace zentrik;
    log::InstallLogPrefix("Pauser");
    const platform::LocalDateTime now = platform::LocalDateTime::Now();
    qCInfo(log::companion, "new day %04d-%02d-%02d; nothing to do", now.Year, now.Month, now.Day);
    return 0;
}
