// One clock tick (three hands turned, the time text changed, the frame rendered) next to a
// render of the whole document with the same changes, measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "movie/player.h"

namespace {

using zentrik::movie::Frame;
using zentrik::movie::Player;

std::string SkinPath()
{
    std::string skin = std::string(ZENTRIK_SOURCE_DIR) + "/assets/Clk/Clock1.ksn";
    if (std::filesystem::exists(skin))
        return skin;
    return std::string(ZENTRIK_SOURCE_DIR) + "/tests/unit/movie/fixtures/skin.ksn";
}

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

void Setup(Player& p)
{
    std::string skin = SkinPath();
    p.LoadMovie(0, skin);
    p.SetBase("file://" + std::filesystem::path(skin).parent_path().string());
    p.SetScaleMode(2);
    p.SetVariable("date", "13.12.2026");
}

void BM_Tick(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Player p;
    Setup(p);
    Frame frame;
    int tick = 13 * 3600 + 45 * 60;
    Drive(p, tick);
    p.Render(frame, size, size);
    for (auto _ : state) {
        Drive(p, ++tick);
        benchmark::DoNotOptimize(p.Render(frame, size, size));
    }
}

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
        p.TSetPropertyNum("secondhand", 7, ++tick % 2);
        benchmark::DoNotOptimize(p.Render(frame, size, size));
    }
}

BENCHMARK(BM_ComposeOnly)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandsOnly)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextOnly)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tick)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeDocument)->Arg(116)->Arg(512)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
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

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
