// What assistive technology sees of a movie widget: the widget, and under it one push button
// per button the movie shows (the movie draws its buttons; they are no widgets), each named by
// the movie and pressed as a click on it would.
#pragma once

#include <QAccessible>

namespace zentrik::movie {

// The factory MovieWidget installs (once) for itself and its subclasses.
QAccessibleInterface* MovieAccessibleFactory(const QString& className, QObject* object);

} // namespace zentrik::movie
