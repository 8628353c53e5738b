// The panel's full store (the lock taken once, one atomic write per key, then one flush to disk)
// against one atomic write of the same final file (temporary file, fsync, rename, folder fsync),
// in the same run.
// The settings folder is a fresh folder under $TMPDIR (default /tmp), on the normal disk.
#include "platform/profile/profile.h"
#include "settings/settings.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;
using namespace zentrik;

namespace {

fs::path Folder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "zentrik-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

// What the panel holds when it stores; `variant` changes every value.
std::string ValueOf(const settings::KeyRef& key, int variant)
{
    const settings::KeyInfo* entry = settings::FindKey(key);
    const std::string tag = std::to_string(variant);
    switch (entry->ValueType) {
    case settings::Kind::Integer: return std::to_string(100 + variant);
    case settings::Kind::Boolean: return variant % 2 ? "1" : "0";
    case settings::Kind::Time: return variant % 2 ? "07:00" : "21:30";
    case settings::Kind::Date: return variant % 2 ? "061924" : "";
    case settings::Kind::Text: break;
    }
    return "/home/user/Documents/alarm files/" + std::string(key.Name) + "-" + tag + ".ogg";
}

const std::string kPositionOnly =
    "[Position]\nX=12\nY=93\nW=636\nH=453\nCX=1690\nCY=0\nCW=116\nCH=116\n";

void FullStore(platform::IniFile& ini, int variant)
{
    platform::ProfileStoreLock store(ini.FileName());
    for (const settings::KeyRef& key : settings::PanelFullStoreOrder())
        ini.WriteString(key.Section, key.Name, ValueOf(key, variant));
    ini.Flush();
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Replace(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The reference: the final file written once, the way a whole-file atomic save is done.
void AtomicWholeFileWrite(const fs::path& file, const std::string& bytes)
{
    const fs::path temp = file.parent_path() / ("." + file.filename().string() + ".whole");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())
        || ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), file.c_str()) != 0)
        std::abort();
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
}

void BM_AtomicWholeFile(benchmark::State& state)
{
    const fs::path file = Folder() / "whole.ini";
    Replace(file, kPositionOnly);
    platform::IniFile ini(file);
    FullStore(ini, 1);
    const std::string finalBytes = ReadAll(file);
    for (auto _ : state)
        AtomicWholeFileWrite(file, finalBytes);
}

// First store: the file holds only the window positions, every key of the store is new.
void BM_FullStoreFirst(benchmark::State& state)
{
    const fs::path file = Folder() / "first.ini";
    platform::IniFile ini(file);
    for (auto _ : state) {
        state.PauseTiming();
        Replace(file, kPositionOnly);
        state.ResumeTiming();
        FullStore(ini, 1);
    }
}

// Every value differs from the one in the file, so every key is rewritten.
void BM_FullStoreAllChanged(benchmark::State& state)
{
    const fs::path file = Folder() / "changed.ini";
    Replace(file, kPositionOnly);
    platform::IniFile ini(file);
    int variant = 0;
    FullStore(ini, variant);
    for (auto _ : state)
        FullStore(ini, ++variant);
}

// The usual Apply: one control changed since the last store, the other keys say the same.
void BM_FullStoreOneChanged(benchmark::State& state)
{
    const fs::path file = Folder() / "apply.ini";
    Replace(file, kPositionOnly);
    platform::IniFile ini(file);
    FullStore(ini, 1);
    int n = 0;
    for (auto _ : state) {
        platform::ProfileStoreLock store(file);
        ini.WriteInteger("Main", "Opacity", 100 + (++n % 50)); // the slider moved
        for (const settings::KeyRef& key : settings::PanelFullStoreOrder())
            if (!(key == settings::Keys::Main::Opacity))
                ini.WriteString(key.Section, key.Name, ValueOf(key, 1));
        ini.Flush();
    }
}

// The clock's LoadSettings: some thirty reads of a settled file.
void BM_ClockLoadReads(benchmark::State& state)
{
    const fs::path file = Folder() / "read.ini";
    Replace(file, kPositionOnly);
    platform::IniFile ini(file);
    FullStore(ini, 1);
    timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), old, 0);
    for (auto _ : state)
        for (const settings::KeyInfo& entry : settings::AllKeys())
            if (entry.Access & settings::Access::ClockLoad)
                benchmark::DoNotOptimize(ini.ReadString(entry.Key.Section, entry.Key.Name, ""));
}

BENCHMARK(BM_AtomicWholeFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullStoreFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullStoreAllChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullStoreOneChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClockLoadReads)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's mean time so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double reference = reporter.seconds["BM_AtomicWholeFile"];
    std::printf("\nsettings folder: %s\n", Folder().c_str());
    std::printf("full store: %zu keys; ratio to one atomic whole-file write of the same file:\n",
                settings::PanelFullStoreOrder().size());
    for (const char* name :
         {"BM_FullStoreFirst", "BM_FullStoreAllChanged", "BM_FullStoreOneChanged"})
        if (reference > 0 && reporter.seconds.count(name))
            std::printf("  %-24s %6.1fx\n", name, reporter.seconds[name] / reference);
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    benchmark::Shutdown();
    return 0;
}
