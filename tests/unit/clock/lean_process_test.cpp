#include "clock/lean_process.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <cstdlib>
#include <optional>
#include <string>

namespace zentrik::clock {
namespace {

// Sets or clears an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* was = std::getenv(name))
            was_ = was;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (was_)
            ::setenv(name_, was_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> was_;
};

std::optional<std::string> Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

struct LoopCase {
    const char* name;
    const char* noGlib; // QT_NO_GLIB before, null for unset
    const char* theme;  // QT_QPA_PLATFORMTHEME
    bool chosen;
};

class LeanEventLoopTest : public ::testing::TestWithParam<LoopCase> {};

// The choice is made only where nobody made one, and it never outlives the application's
// construction: what the clock starts (alarms' programs, the companions) sees the environment
// the clock was given.
TEST_P(LeanEventLoopTest, ChoosesOnlyUnaskedAndLeavesTheEnvironmentAsItWas)
{
    const LoopCase& c = GetParam();
    ScopedEnv noGlib("QT_NO_GLIB", c.noGlib);
    ScopedEnv theme("QT_QPA_PLATFORMTHEME", c.theme);
    const std::optional<std::string> before = Env("QT_NO_GLIB");
    {
        LeanEventLoop lean;
        EXPECT_EQ(lean.Chosen(), c.chosen);
        if (c.chosen)
            EXPECT_EQ(Env("QT_NO_GLIB"), "1");
        else
            EXPECT_EQ(Env("QT_NO_GLIB"), before);
    }
    EXPECT_EQ(Env("QT_NO_GLIB"), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeanEventLoopTest,
                         ::testing::Values(LoopCase{"Unset", nullptr, nullptr, true},
                                           LoopCase{"UserWantsGlib", "", nullptr, false},
                                           LoopCase{"UserChoseAlready", "1", nullptr, false},
                                           LoopCase{"GtkTheme", nullptr, "gtk3", false},
                                           LoopCase{"OtherTheme", nullptr, "qt5ct", true}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) {
                             return std::string(info.param.name);
                         });

// The choice reaches Qt: an application made while it stands runs on Qt's own dispatcher, one
// made after it was taken back on whatever Qt picks by default.
TEST(LeanEventLoop, TheApplicationMadeMeanwhileRunsOnQtsOwnDispatcher)
{
    ScopedEnv noGlib("QT_NO_GLIB", nullptr);
    ScopedEnv theme("QT_QPA_PLATFORMTHEME", nullptr);
    int argc = 1;
    char name[] = "lean_process_test";
    char* argv[] = {name, nullptr};
    std::optional<LeanEventLoop> lean(std::in_place);
    QCoreApplication app(argc, argv);
    lean.reset();
    ASSERT_NE(QAbstractEventDispatcher::instance(), nullptr);
    const std::string dispatcher = QAbstractEventDispatcher::instance()->metaObject()->className();
    EXPECT_EQ(dispatcher.find("Glib"), std::string::npos) << dispatcher;
    EXPECT_FALSE(Env("QT_NO_GLIB"));
}

} // namespace
} // namespace zentrik::clock
