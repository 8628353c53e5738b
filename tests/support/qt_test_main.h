// The one `main` of the test programs that need a Qt application: qt_test_main.cpp, linked as
// `zentrik_test_qt_main` (offscreen forms) or `zentrik_test_qt_desktop_main` (a private
// Xvfb + openbox desktop shared by the whole program, made only when tests run).
#pragma once

#include "xdesktop.h"

namespace zentrik::testing {

// The desktop of a program linked with `zentrik_test_qt_desktop_main`.
XDesktop& SharedDesktop();

} // namespace zentrik::testing
