// Socket notifiers owned like any other resource of the owner side. The notifier whose signal is
// running may be the one let go, so letting go switches it off at once and deletes it once control
// is back in the event loop, or with its parent, whichever comes first.
#pragma once

#include <QSocketNotifier>

#include <memory>

namespace zentrik::platform {

struct NotifierDeleter {
    void operator()(QSocketNotifier* notifier) const
    {
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
};

using OwnedNotifier = std::unique_ptr<QSocketNotifier, NotifierDeleter>;

// Watches `fd` for reading; a child of `parent`, so it never outlives what it serves.
inline OwnedNotifier ReadNotifier(int fd, QObject* parent)
{
    return OwnedNotifier(new QSocketNotifier(fd, QSocketNotifier::Read, parent));
}

} // namespace zentrik::platform
