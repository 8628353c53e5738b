#include "fake_day.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace zentrik::testing {

namespace {

using Steady = std::chrono::steady_clock;

// The slots as the settings file names them, in the order the plan lists them.
struct SlotKeys {
    char Letter;
    const char* Name;   // TimeV<name>, CheckV<name>, VV<name>
    const char* Direct; // the command's key in [direct]
    // The key written as 1 beside each armed slot's other keys in [vars].
    const char* Beep;
};
constexpr SlotKeys kSlotKeys[] = {{'a', "aaa", "XDirect", "CheckAdd1"},
                                  {'b', "bbb", "YDirect", "CheckAdd2"},
                                  {'c', "ccc", "ZDirect", "CheckAdd3"},
                                  {'d', "ddd", "ZZDirect", "CheckAdd4"}};

// Reads the Private_Dirty total from the process's smaps_rollup. It returns -1 when the file
// cannot be read or has no such line, which SecondHalfGrowthKb takes as no measurement. stol skips
// the spaces after the colon and stops before the kB unit.
long PrivateDirtyKb(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Private_Dirty:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// The first time after `from` that the wall clock reads "hh:nn".
std::time_t NextAt(std::time_t from, const std::string& hhnn)
{
    std::tm at{};
    localtime_r(&from, &at);
    at.tm_hour = std::stoi(hhnn.substr(0, 2));
    at.tm_min = std::stoi(hhnn.substr(3, 2));
    at.tm_sec = 0;
    // With tm_isdst at -1, mktime decides daylight saving for the target time instead of keeping
    // the flag of `from`.
    at.tm_isdst = -1;
    std::time_t t = std::mktime(&at);
    // A time equal to `from` counts as past. mktime rolls the day overflow into the next month, so
    // "23:30" asked at 23:40 on the 30th of June gives 23:30 on the 1st of July.
    if (t <= from) {
        at.tm_mday += 1;
        at.tm_isdst = -1;
        t = std::mktime(&at);
    }
    return t;
}

std::time_t NextMidnight(std::time_t from)
{
    std::tm at{};
    localtime_r(&from, &at);
    // Day plus one at 00:00:00; mktime normalises an overflowing tm_mday into the next month or
    // year.
    at.tm_mday += 1;
    at.tm_hour = at.tm_min = at.tm_sec = 0;
    at.tm_isdst = -1;
    return std::mktime(&at);
}

// Fake time the clock starts in, ahead of the day.
constexpr std::time_t kRunUp = 60 * 60;

} // namespace

// The first of the known install paths that exists. Empty makes SetUp skip, and also leaves
// LD_PRELOAD empty in Env.
std::string FakeTimeLibrary()
{
    for (const char* lib : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1",
                            "/usr/lib/aarch64-linux-gnu/faketime/libfaketimeMT.so.1",
                            "/usr/lib/faketime/libfaketimeMT.so.1"})
        if (fs::exists(lib))
            return lib;
    return {};
}

std::optional<std::time_t> ParseLocalTime(const std::string& text)
{
    std::tm at{};
    std::istringstream in(text);
    in >> std::get_time(&at, "%Y-%m-%d %H:%M:%S");
    // A text that does not match the picture sets failbit and yields nothing; tm_isdst -1 lets
    // mktime choose daylight saving for that date.
    if (in.fail())
        return std::nullopt;
    at.tm_isdst = -1;
    return std::mktime(&at);
}

std::string FormatLocalTime(std::time_t at, const char* picture)
{
    std::tm local{};
    localtime_r(&at, &local);
    char text[64];
    std::strftime(text, sizeof text, picture, &local);
    return text;
}

void FakeClock::Set(const std::string& setting) const
{
    // Writing a sibling file and renaming it over the clock file replaces it in one step.
    // libfaketime rereads the file at every look, so it never meets a half-written setting.
    const fs::path next = file_.string() + ".next";
    std::ofstream(next) << setting << "\n";
    fs::rename(next, file_);
}

void FakeClock::SetNow(std::time_t at) const
{
    // The offset is taken against the real time now. A target one hour ahead gives "+3600"; one
    // hour behind gives "-3600", since to_string carries the minus sign itself.
    const long offset = static_cast<long>(at - std::time(nullptr));
    Set((offset < 0 ? "" : "+") + std::to_string(offset));
}

std::vector<std::string> FakeClock::Env(bool fakeMonotonic) const
{
    // FAKETIME_NO_CACHE=1 makes libfaketime reread the file at each call, so every Set takes
    // effect at once.
    std::vector<std::string> env{"LD_PRELOAD=" + FakeTimeLibrary(),
                                 "FAKETIME_TIMESTAMP_FILE=" + file_.string(),
                                 "FAKETIME_NO_CACHE=1"};
    if (!fakeMonotonic)
        env.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
    return env;
}

std::vector<std::string> FakeDayPlan::SpreadSlots(int count) const
{
    std::vector<std::string> times;
    const std::optional<std::time_t> start = ParseLocalTime(Start);
    if (!start)
        return times;
    for (int i = 1; i <= count; ++i)
        times.push_back(FormatLocalTime(*start + 60L * (Minutes * i / (count + 1)), "%H:%M"));
    return times;
}

long FakeDayReport::SecondHalfGrowthKb() const
{
    // Memory holds the start, middle and end samples in that order. With fewer than three, or an
    // unreadable -1 sample, growth reads as 0, which MemorySteady accepts.
    if (Memory.size() < 3 || Memory[1].PrivateDirtyKb < 0 || Memory[2].PrivateDirtyKb < 0)
        return 0;
    return Memory[2].PrivateDirtyKb - Memory[1].PrivateDirtyKb;
}

long FakeDayReport::NoiseKb() const
{
    // A few pages of the allocator's arenas either way, or a hundredth of what the clock holds.
    const long middle = Memory.size() > 1 ? Memory[1].PrivateDirtyKb : 0;
    // For example, a middle of 40000 KB allows 400 KB; a middle of 10000 KB gives 100, so the 256
    // KB floor applies.
    return std::max(256L, middle / 100);
}

void FakeDayE2E::SetUp()
{
    // A missing build or libfaketime skips rather than fails; a failed MakeFolders has already
    // recorded its own failure.
    if (!fs::exists(StagedApp() / "Vantor"))
        GTEST_SKIP() << "the clock is not built yet";
    if (FakeTimeLibrary().empty())
        GTEST_SKIP() << "libfaketime is missing (Debian package libfaketime)";
    if (!MakeFolders("zentrik-day-"))
        return;
    CopyStaged("Vantor");
    fs::create_directory_symlink(StagedApp() / "Clk", app_ / "Clk");
    WriteLoggingStandIns({"Dialdeck", "Notelet", "Chimer", "Pauser", "fire"});
    StartDesktop(false);
}

FakeDayReport FakeDayE2E::LiveDay(const FakeDayPlan& plan,
                                  const std::function<void(const std::string&)>& say)
{
    FakeDayReport report;
    const std::optional<std::time_t> start = ParseLocalTime(plan.Start);
    // A plan with more slots than kSlotKeys has, or a speed below 1, cannot be lived, so it fails
    // and returns an empty report.
    if (!start || plan.SlotTimes.size() > std::size(kSlotKeys) || plan.Speed < 1) {
        ADD_FAILURE() << "no such plan: " << plan.Start;
        return report;
    }

    // The settings text uses CRLF line ends. Slots past the plan's SlotTimes are still written,
    // with CheckV<name>=0 and no other keys.
    std::string vars = "[vars]\r\n", direct = "[direct]\r\n";
    for (size_t i = 0; i < std::size(kSlotKeys); ++i) {
        const SlotKeys& keys = kSlotKeys[i];
        const bool armed = i < plan.SlotTimes.size();
        vars += std::string("CheckV") + keys.Name + "=" + (armed ? "1" : "0") + "\r\n";
        if (!armed)
            continue;
        vars += std::string("TimeV") + keys.Name + "=" + plan.SlotTimes[i] + "\r\n" + keys.Beep
                + "=1\r\nVV" + keys.Name + "=Slot " + keys.Letter + "\r\n";
        direct +=
            std::string(keys.Direct) + "=" + (app_ / "fire").string() + " " + keys.Letter + "\r\n";
        report.Slots.push_back({keys.Letter, plan.SlotTimes[i], 0, {}});
    }
    WriteIni(vars + direct);

    // The clock starts a run-up of fake time before the day, already at the day's pace, and the
    // day begins when its face shows: however long the start takes, the day loses none of it,
    // and every wait the clock began before the move lasts a fraction of a real second.
    const std::string pace = " x" + std::to_string(plan.Speed);
    const FakeClock clock(root_ / "faketimerc");
    // The clock starts kRunUp fake seconds before the day, already at the day's speed.
    clock.Set("@" + FormatLocalTime(*start - kRunUp) + pace);
    std::vector<std::string> env = Env();
    const std::vector<std::string> fake = clock.Env(true);
    env.insert(env.end(), fake.begin(), fake.end());
    const Steady::time_point launched = Steady::now();
    Child vantor = Child::Start({(app_ / "Vantor").string()}, env, root_.string(),
                                (root_ / "vantor.out").string());
    // Shown once xdotool finds a window named exactly Vantor that belongs to the child's pid,
    // within 60 real seconds.
    const bool shown = WaitFor(
        [&] {
            return vantor.Running()
                   && !XRun(*desktop_, {"xdotool", "search", "--all", "--pid",
                                        std::to_string(vantor.Pid()), "--name", "^Vantor$"})
                           .out.empty();
        },
        60s);
    if (!shown) {
        ADD_FAILURE() << "the clock's face did not show";
        return report;
    }
    // Moving the clock to the day's start ends the run-up; daySince marks the real moment fakeNow
    // counts from.
    clock.Set("@" + plan.Start + pace);
    const Steady::time_point daySince = Steady::now();
    report.StartSeconds = std::chrono::duration<double>(daySince - launched).count();
    auto fakeNow = [&] {
        const double real = std::chrono::duration<double>(Steady::now() - daySince).count();
        // At Speed 120, 2.5 real seconds after the move gives start + 300.
        return *start + static_cast<std::time_t>(real * plan.Speed);
    };

    // Nothing may be due in the run-up, nor in the day's first minute, while the waits begun in
    // the run-up run out; and the run-up must not have reached the day's start.
    std::time_t firstDue = NextMidnight(*start - kRunUp);
    for (const std::string& time : plan.SlotTimes)
        firstDue = std::min(firstDue, NextAt(*start - kRunUp, time));
    // At Speed 120, a 20-second start used 2400 of the 3600 run-up seconds. For a start of 23:50,
    // the run-up begins at 22:50 and the first due is midnight, 600 s into the day, past the
    // two-minute margin. A slot at 23:51 would make this false.
    report.StartedInTime = report.StartSeconds * plan.Speed < kRunUp && *start + 2 * 60 < firstDue;

    const std::time_t end = *start + 60L * plan.Minutes;
    // Thirty seconds per planned minute is half the stretch, in seconds.
    const std::time_t middle = *start + 30L * plan.Minutes;
    auto sample = [&] {
        report.Memory.push_back(
            {FormatLocalTime(fakeNow(), "%H:%M"), PrivateDirtyKb(vantor.Pid())});
    };
    // seen persists across readLog calls, so each log line is handled once.
    size_t seen = 0;
    auto readLog = [&] {
        const std::vector<std::string> lines = Log();
        for (; seen < lines.size(); ++seen) {
            const std::string& line = lines[seen];
            // Lines read "name|folder|args"; the name is cut at the first bar and the args after
            // the last.
            const std::string name = line.substr(0, line.find('|'));
            const std::string args = line.substr(line.rfind('|') + 1);
            if (say)
                say(FormatLocalTime(fakeNow()) + "  " + name + " " + args);
            auto slot = std::find_if(report.Slots.begin(), report.Slots.end(), [&](auto& s) {
                const std::string sw = std::string("-") + s.Letter;
                // A slot matches fire with exactly its letter, or Notelet arguments that begin
                // with "-<letter>" followed by nothing or a space, so "-ab" never counts as slot
                // a.
                return (name == "fire" && args == std::string(1, s.Letter))
                       || (name == "Notelet" && args.rfind(sw, 0) == 0
                           && (args.size() == 2 || args[2] == ' '));
            });
            if (slot != report.Slots.end() && name == "fire")
                ++slot->Firings;
            else if (slot != report.Slots.end())
                slot->Notes.push_back(args);
            else if (name == "Chimer")
                ++report.ChimerStarts;
            else if (name == "Pauser")
                ++report.PauserStarts;
            else
                report.Unexpected.push_back(line);
        }
    };

    // Settled: the first second of the day has been drawn.
    std::this_thread::sleep_for(1s);
    // The first sample, at about the day's start.
    sample();
    bool middleTaken = false;
    // The loop ends at the fake end or when Vantor exits. It polls every 100 ms, so at Speed 120
    // the middle sample lands within about 12 fake seconds of the middle.
    while (fakeNow() < end && vantor.Running()) {
        std::this_thread::sleep_for(100ms);
        readLog();
        if (!middleTaken && fakeNow() >= middle) {
            sample();
            middleTaken = true;
        }
    }
    // The end sample is taken only from a running process; otherwise Memory stays short of three
    // and SecondHalfGrowthKb reports 0.
    report.ClockAlive = vantor.Running();
    if (report.ClockAlive)
        sample();
    // A start the clock asked for at the very end is still on its way.
    std::this_thread::sleep_for(500ms);
    // The final read picks up starts that landed during the half-second wait.
    readLog();
    vantor.Stop();
    return report;
}

} // namespace zentrik::testing
