/*
 * Runs the X11 desktop tests under gtest. A global environment starts one XDesktop and a
 * QGuiApplication on it, so listing the tests starts neither.
 */
#include "x_fixture.h"

#include <cstdlib>

namespace zentrik::testing {
namespace {

std::unique_ptr<XDesktop> g_desktop;
std::unique_ptr<QGuiApplication> g_app;
int g_argc = 1;
char g_arg0[] = "x11_desktop_tests";
char* g_argv[] = {g_arg0, nullptr};

// Set up only when tests run, not when they are listed.
class XEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_desktop = std::make_unique<XDesktop>();
        // DISPLAY and the xcb platform are set before QGuiApplication is built, because Qt
        // connects to its display when the application is constructed.
        setenv("DISPLAY", g_desktop->Display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        g_app = std::make_unique<QGuiApplication>(g_argc, g_argv);
    }
    void TearDown() override
    {
        // The application goes before the desktop it is connected to.
        g_app.reset();
        g_desktop.reset();
    }
};

} // namespace

XDesktop* Desktop()
{
    return g_desktop.get();
}

} // namespace zentrik::testing

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new zentrik::testing::XEnvironment);
    return RUN_ALL_TESTS();
}
