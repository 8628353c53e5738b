// Every Qt test program starts here: one application object for all its tests, the Fusion style
// so forms look the same on every machine, and a private runtime folder so the atoms and the
// window directory the tests make stay out of the session's.
#include "qt_test_main.h"

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

namespace zentrik::testing {

#ifdef ZENTRIK_TEST_ON_DESKTOP
namespace {
XDesktop* g_desktop = nullptr;
} // namespace

XDesktop& SharedDesktop()
{
    return *g_desktop;
}
#endif

} // namespace zentrik::testing

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests makes no desktop and no application.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

#ifdef ZENTRIK_TEST_ON_DESKTOP
    auto desktop = std::make_unique<zentrik::testing::XDesktop>();
    zentrik::testing::g_desktop = desktop.get();
    ::setenv("DISPLAY", desktop->Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    const fs::path runtime =
        fs::temp_directory_path() / ("zentrik-qt-test-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    int rc = 0;
    {
        QApplication app(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        rc = RUN_ALL_TESTS();
    }
    std::error_code ec;
    fs::remove_all(runtime, ec);
    return rc;
}
