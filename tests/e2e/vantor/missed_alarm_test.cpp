// The wall clock moved forward past armed slots while the clock runs (a clock set, or a machine
// that slept): the slots whose minute was skipped are shown as missed, quietly, and nothing they
// would have run runs late. libfaketime moves the clock's wall clock only; its monotonic clock
// and its sleeps stay real, as they do when a clock is set.
#include "fake_day.h"
#include "settings/settings.h"
#include "vantor_fixture.h"

#include <algorithm>
#include <thread>

namespace zentrik::testing {
namespace {

std::vector<std::string> Args(const std::vector<std::string>& log, const std::string& name)
{
    std::vector<std::string> out;
    for (const auto& line : log)
        if (line.rfind(name + "|", 0) == 0)
            out.push_back(line.substr(line.rfind('|') + 1));
    std::sort(out.begin(), out.end());
    return out;
}

using MissedAlarmE2E = VantorE2E;

TEST_F(MissedAlarmE2E, AClockMovedPastArmedSlotsShowsEachAsMissedAndRunsNothing)
{
    if (FakeTimeLibrary().empty())
        GTEST_SKIP() << "libfaketime is missing (Debian package libfaketime)";
    WriteLoggingStandIns({"Dialdeck", "Notelet", "Chimer", "Pauser", "fire"});
    const std::string fire = (app_ / "fire").string();
    // a: message, sound and a command; c: a command alone; b: after the minute the clock lands
    // on, so not skipped.
    WriteIni("[vars]\r\nTimeVaaa=07:00\r\nCheckVaaa=1\r\nCheckAdd1=1\r\nVVaaa=Stand-up\r\n"
             "TimeVccc=07:01\r\nCheckVccc=1\r\nCheckAdd3=1\r\nVVccc=\r\n"
             "TimeVbbb=07:06\r\nCheckVbbb=1\r\nCheckAdd2=1\r\nVVbbb=Later\r\n"
             "CheckVddd=0\r\n[direct]\r\nXDirect="
             + fire + " a\r\nZDirect=" + fire + " c\r\nYDirect=" + fire + " b\r\n");
    const FakeClock clock(root_ / "faketimerc");
    const std::time_t early = *ParseLocalTime("2026-06-10 06:58:00");
    const std::time_t landing = *ParseLocalTime("2026-06-10 07:03:40");
    clock.SetNow(early);
    Child vantor = StartVantor(true, clock.Env(false));
    ASSERT_FALSE(HasFailure()); // up well before 07:00

    clock.SetNow(landing);
    // Seen at the next reading of the clock, at the latest when the wait for the next minute,
    // set before the move, ends.
    ASSERT_TRUE(WaitFor([&] { return Args(Log(), "Notelet").size() >= 2; }, 90s))
        << "no missed note; programs started: " << Log().size();
    std::this_thread::sleep_for(3s); // several scheduler cycles: a late firing would show
    const std::vector<std::string> log = Log();
    const std::string missed(settings::kNoteletMissedSwitch);
    EXPECT_EQ(Args(log, "Notelet"),
              (std::vector<std::string>{"-a " + missed + " 07:00", "-c " + missed + " 07:01"}));
    EXPECT_TRUE(Args(log, "fire").empty()) << "ran late: " << Args(log, "fire").front();
    EXPECT_TRUE(Args(log, "Chimer").empty()) << "a missed slot is shown quietly";
    EXPECT_TRUE(Args(log, "xdg-open").empty());
    EXPECT_TRUE(vantor.Running());
}

} // namespace
} // namespace zentrik::testing
