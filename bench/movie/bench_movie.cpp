// One clock tick (three hands turned, the time text changed, the frame rendered) next to a
// render of the whole document with the same changes, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

#include "movie/player.h"

namespace {

using zentrik::movie::Frame;
using zentrik::movie::Player;

// Prefers the shipped skin under assets and falls back to the unit-test fixture when it is absent,
// so the benchmarks run either way. The same path is the "accepted/Clock1" document in
// RegisterCostly.
std::string SkinPath()
{
    std::string skin = std::string(ZENTRIK_SOURCE_DIR) + "/assets/Clk/Clock1.ksn";
    if (std::filesystem::exists(skin))
        return skin;
    return std::string(ZENTRIK_SOURCE_DIR) + "/tests/unit/movie/fixtures/skin.ksn";
}

// Turns a count of seconds into hand values and the time text. For 49500 (13:45:00) it gives s=0,
// m=45, h=13: the hour hand gets 13*30+45/2.0 = 412.5, the minute hand 270, the second hand 0, and
// "time" becomes "13:45:00". Tick 49501 moves the second hand to 6 and the minute hand to 270.1.
void Drive(Player& p, int tick)
{
    int s = tick % 60, m = (tick / 60) % 60, h = (tick / 3600) % 24;
    p.TSetPropertyNum("hourhand", 10, h * 30 + m / 2.0);
    p.TSetPropertyNum("minutehand", 10, m * 6 + s / 10.0);
    p.TSetPropertyNum("secondhand", 10, s * 6);
    p.TSetPropertyNum("secondhand", 7, 1);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
    p.SetVariable("time", text);
}

// The movie's base is the skin's folder as a file URL, so relative references in the skin resolve
// next to it. The fixed date keeps the text the same in every run.
void Setup(Player& p)
{
    std::string skin = SkinPath();
    p.LoadMovie(0, skin);
    p.SetBase("file://" + std::filesystem::path(skin).parent_path().string());
    p.SetScaleMode(2);
    p.SetVariable("date", "13.12.2026");
}

// The untimed Drive and Render before the loop pay for the first full frame. Each timed iteration
// then covers only the change from one second to the next, at the size given by the benchmark
// argument.
void BM_Tick(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Player p;
    Setup(p);
    Frame frame;
    // 13:45:00 as seconds since midnight (49500); each size-driven benchmark below starts here.
    int tick = 13 * 3600 + 45 * 60;
    Drive(p, tick);
    p.Render(frame, size, size);
    for (auto _ : state) {
        Drive(p, ++tick);
        benchmark::DoNotOptimize(p.Render(frame, size, size));
    }
}

// Drives the player exactly as BM_Tick does but renders through RenderWholeDocument, so
// PrintRatios can set the two side by side at each size.
void BM_WholeDocument(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Player p;
    Setup(p);
    Frame frame;
    int tick = 13 * 3600 + 45 * 60;
    for (auto _ : state) {
        Drive(p, ++tick);
        benchmark::DoNotOptimize(p.RenderWholeDocument(frame, size, size));
    }
}

// The two halves of a tick, to see where its time goes.
void BM_HandsOnly(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Player p;
    Setup(p);
    Frame frame;
    int tick = 13 * 3600 + 45 * 60;
    Drive(p, tick);
    p.Render(frame, size, size);
    for (auto _ : state) {
        ++tick;
        // These values grow with tick and do not follow the time of day; the text stays at
        // 13:45:00.
        p.TSetPropertyNum("hourhand", 10, tick * 0.01);
        p.TSetPropertyNum("minutehand", 10, tick * 0.1);
        p.TSetPropertyNum("secondhand", 10, tick * 6);
        benchmark::DoNotOptimize(p.Render(frame, size, size));
    }
}

void BM_TextOnly(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Player p;
    Setup(p);
    Frame frame;
    int tick = 13 * 3600 + 45 * 60;
    Drive(p, tick);
    p.Render(frame, size, size);
    for (auto _ : state) {
        // Only "time" changes, to the bare tick number (for example "49501"), so the hands stay
        // where Drive left them.
        p.SetVariable("time", std::to_string(++tick));
        benchmark::DoNotOptimize(p.Render(frame, size, size));
    }
}

// Nothing to redraw but the stack to put together again.
void BM_ComposeOnly(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Player p;
    Setup(p);
    Frame frame;
    int tick = 13 * 3600 + 45 * 60;
    Drive(p, tick);
    p.Render(frame, size, size);
    for (auto _ : state) {
        // ++tick % 2 alternates the value from one iteration to the next: 49501 gives 1, 49502
        // gives 0.
        p.TSetPropertyNum("secondhand", 7, ++tick % 2);
        benchmark::DoNotOptimize(p.Render(frame, size, size));
    }
}

// Movies that ask for much work: the costly ones the loader must refuse quickly, and the
// costliest it still accepts, which must load in well under a second and redraw a change in
// well under 100 ms. Written once into a scratch folder.
const std::string kHead = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:zm='urn:zentrik:movie' "
                          "xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 200 200'>";

std::string Repeat(int n, const std::function<std::string(int)>& part)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += part(i);
    return s;
}

// Because % binds before +, y is 10 plus i*7%190 and stays within 10..199. For i=20: x = 260%180 =
// 80 and y = 10+140 = 150.
std::string Texts(int n, const std::string& extra)
{
    return Repeat(n, [&](int i) {
        return "<text x='" + std::to_string(i * 13 % 180) + "' y='"
               + std::to_string(10 + i * 7 % 190) + "' font-size='9'" + extra
               + " zm:var='time'>00:00:00</text>";
    });
}

std::string Rects(int n, const std::string& extra)
{
    return Repeat(n, [&](int i) {
        return "<rect x='" + std::to_string(i % 190) + "' y='" + std::to_string(i * 7 % 190)
               + "' width='10' height='10'" + extra + "/>";
    });
}

// Each rectangle carries an opacity animation that repeats indefinitely, so every step of
// BM_Change's clock gives all n of them something new to draw.
std::string Animated(int n)
{
    return Repeat(n, [](int i) {
        return "<rect x='" + std::to_string(i * 4 % 190) + "' y='" + std::to_string(i * 9 % 190)
               + "' width='30' height='30' fill='#36c'><animate attributeName='opacity' "
                 "values='0.2;1;0.2' dur='2s' repeatCount='indefinite'/></rect>";
    });
}

// Level l holds fan uses of level l-1, shifted by x = 0..fan-1, and the closing use points at the
// top level. The document therefore expands to fan to the power levels unit rectangles: FanOut(5,
// 10) gives 100000 and FanOut(2, 140) gives 19600.
std::string FanOut(int levels, int fan)
{
    std::string s = "<defs><rect id='l0' width='1' height='1'/>";
    for (int l = 1; l <= levels; ++l)
        s += "<g id='l" + std::to_string(l) + "'>"
             + Repeat(fan,
                      [&](int i) {
                          return "<use xlink:href='#l" + std::to_string(l - 1) + "' x='"
                                 + std::to_string(i) + "'/>";
                      })
             + "</g>";
    return s + "</defs><use xlink:href='#l" + std::to_string(levels) + "'/>";
}

const std::string kBlur = "<defs><filter id='b'><feGaussianBlur stdDeviation='4'/></filter></defs>";

// Owns a fresh mkdtemp folder under the system temp directory and removes it, with everything
// written into it, when destroyed.
struct Scratch {
    std::filesystem::path dir;
    Scratch()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zentrik-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& body)
    {
        std::string path = (dir / name).string();
        // The ofstream is a temporary, so it is flushed and closed at the end of this statement,
        // and the file is complete before its path is returned.
        std::ofstream(path) << kHead << body << "</svg>";
        return path;
    }
};

// A function-local static: the folder is made on the first call and removed at program exit, after
// every benchmark reading its files has run.
Scratch& Documents()
{
    static Scratch s;
    return s;
}

// Load and first frame at 512 px: what the clock does at start. A refused movie still gets its
// (empty) frame.
void BM_Load(benchmark::State& state, std::string path)
{
    for (auto _ : state) {
        Player p;
        p.LoadMovie(0, path);
        p.SetBase("file://" + std::filesystem::path(path).parent_path().string());
        p.SetScaleMode(2);
        Frame frame;
        benchmark::DoNotOptimize(p.Render(frame, 512, 512));
        // Set to 1 when PercentLoaded reports 100 and 0 otherwise, on every iteration; each
        // iteration builds a new Player, so the timing includes construction and loading.
        state.counters["loaded"] = p.PercentLoaded() == 100;
    }
}

// One change of every live text, or one animation frame, redrawn at 512 px.
void BM_Change(benchmark::State& state, std::string path)
{
    Player p;
    double now = 0;
    // The lambda reads now by reference, so the player's clock is whatever the loop last set. It
    // advances by 0.05 before each render.
    p.SetTimeSource([&] { return now; });
    p.LoadMovie(0, path);
    p.SetScaleMode(2);
    Frame frame;
    p.Render(frame, 512, 512);
    int tick = 0;
    for (auto _ : state) {
        now += 0.05;
        char text[16];
        // Tick 61 gives "12:01:01". The text differs on every iteration, so each live text has a
        // change to redraw.
        std::snprintf(text, sizeof text, "12:%02d:%02d", tick / 60 % 60, tick % 60);
        ++tick;
        p.SetVariable("time", text);
        benchmark::DoNotOptimize(p.Render(frame, 512, 512));
    }
    state.counters["loaded"] = p.PercentLoaded() == 100;
}

// Writes every generated document as soon as it is called, even when a filter later skips its
// benchmarks. It must run after benchmark::Initialize and before RunSpecifiedBenchmarks, as main
// does.
void RegisterCostly()
{
    Scratch& d = Documents();
    struct Doc {
        const char* name;
        std::string path;
        bool change;
    } docs[] = {
        // Refused.
        {"refused/2000-live-texts", d.Write("t2000.svg", Texts(2000, "")), true},
        {"refused/20000-live-texts", d.Write("t20000.svg", Texts(20000, "")), true},
        {"refused/100000-elements", d.Write("e100000.svg", Rects(100000, "")), false},
        {"refused/use-fan-out-100000", d.Write("fan5.svg", FanOut(5, 10)), false},
        {"refused/blur-on-200", d.Write("blur200.svg", kBlur + Rects(200, " filter='url(#b)'")),
         false},
        // Accepted, near the limits.
        {"accepted/Clock1", SkinPath(), false},
        {"accepted/36-live-texts", d.Write("t36.svg", Texts(36, "")), true},
        {"accepted/36-stroked-live-texts",
         d.Write("ts36.svg", Texts(36, " stroke='#c00' stroke-width='0.3'")), true},
        {"accepted/38-animated", d.Write("a38.svg", Animated(38)), true},
        {"accepted/20000-elements", d.Write("e20000.svg", Rects(19990, "")), false},
        {"accepted/use-fan-out-20000", d.Write("fan.svg", FanOut(2, 140)), false},
        {"accepted/blur-on-60", d.Write("blur60.svg", kBlur + Rects(60, " filter='url(#b)'")),
         false},
    };
    for (const Doc& doc : docs) {
        benchmark::RegisterBenchmark((std::string("BM_Load/") + doc.name).c_str(), BM_Load,
                                     doc.path)
            ->Unit(benchmark::kMillisecond);
        if (doc.change)
            benchmark::RegisterBenchmark((std::string("BM_Change/") + doc.name).c_str(), BM_Change,
                                         doc.path)
                ->Unit(benchmark::kMillisecond);
    }
}

// The argument becomes the name suffix, for example "BM_Tick/512", which is the key PrintRatios
// looks up.
BENCHMARK(BM_ComposeOnly)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandsOnly)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextOnly)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tick)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeDocument)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);

// Records each plain iteration run's real and CPU time, skipping aggregates, then prints the usual
// table. A later run under the same name replaces an earlier one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()] = {r.GetAdjustedRealTime() * Micros(r.time_unit),
                                              r.GetAdjustedCPUTime() * Micros(r.time_unit)};
        ConsoleReporter::ReportRuns(runs);
    }
    // Converts to microseconds: a 12.3 ms load becomes 12300 and 800 ns becomes 0.8. Every other
    // unit counts as 1, which covers the microsecond benchmarks.
    static double Micros(benchmark::TimeUnit unit)
    {
        return unit == benchmark::kMillisecond ? 1000 : unit == benchmark::kNanosecond ? 0.001 : 1;
    }
    // Lines come out in the map's alphabetical order. A reference that did not run, for example
    // under a filter, silences its whole group.
    void PrintRatios() const
    {
        // Against the reference of this run: loading the shipped skin, and one clock tick.
        auto load = times_.find("BM_Load/accepted/Clock1");
        auto tick = times_.find("BM_Tick/512");
        for (const auto& [name, t] : times_) {
            bool isLoad = name.rfind("BM_Load/", 0) == 0;
            bool isChange = name.rfind("BM_Change/", 0) == 0;
            if (isLoad && load != times_.end())
                std::printf("%-44s %8.1f ms CPU, %6.1fx loading Clock1\n", name.c_str(),
                            t.second / 1000, t.second / load->second.second);
            if (isChange && tick != times_.end())
                std::printf("%-44s %8.2f ms CPU, %6.1fx a Clock1 tick at 512 px\n", name.c_str(),
                            t.second / 1000, t.second / tick->second.second);
        }
        // With a 200 us tick and a 1000 us whole render this prints tick/whole = 0.200 (5.0x
        // faster).
        for (const char* size : {"116", "512"}) {
            auto tick = times_.find(std::string("BM_Tick/") + size);
            auto whole = times_.find(std::string("BM_WholeDocument/") + size);
            if (tick == times_.end() || whole == times_.end())
                continue;
            // CPU time as well: on a busy machine it is the steadier of the two.
            std::printf("%s px: tick %.1f us, whole-document render %.1f us, tick/whole = %.3f "
                        "(%.1fx faster); "
                        "CPU %.1f us vs %.1f us, %.1fx\n",
                        size, tick->second.first, whole->second.first,
                        tick->second.first / whole->second.first,
                        whole->second.first / tick->second.first, tick->second.second,
                        whole->second.second, whole->second.second / tick->second.second);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> times_; // real, CPU
};

} // namespace

// Initialize consumes the benchmark flags before anything is registered or run. The ratios come
// last because they need every run's time.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RegisterCostly();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
