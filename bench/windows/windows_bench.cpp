// What a sent message costs: the round trip of a press to a button of another process, beside
// the round trip of the same number of bytes through a plain Unix-socket echo in another
// process, measured in the same run. The ratio is what the window layer adds.
#include "platform/window_layer/frame_p.h"
#include "platform/window_layer/windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zp = zentrik::platform;

namespace {

// Scratch folder made by main and exported as XDG_RUNTIME_DIR before either child is forked, so
// both children inherit it; the echo socket lives in it, and it is removed once the run ends.
std::string runtimeDir;
pid_t ownerPid = -1;
pid_t echoPid = -1;
int echoFd = -1;
// Found once by StartOwner and used by every sent-message benchmark; the lookup itself is timed
// separately by BM_FindControl.
zp::HWND button;
// Stays 0 when BM_SentVsEchoByTurns does not run (for example, filtered out), and main prints the
// by-turns line only when it is above 0.
double byTurnsRatio = 0;

// Forks the owner with its standard output on a pipe and blocks until the owner prints its first
// line, which it does only after publishing the form, so the lookup below can already see it.
void StartOwner()
{
    int out[2];
    if (::pipe(out) != 0)
        std::exit(1);
    ownerPid = ::fork();
    if (ownerPid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(ZENTRIK_WINDOW_OWNER, ZENTRIK_WINDOW_OWNER, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    char line[64] = {};
    // The parent closed its copy of the write end, so an owner that exits without printing gives
    // end of file (0) here instead of a hang.
    if (::read(out[0], line, sizeof line - 1) <= 0) {
        std::fprintf(stderr, "window owner did not start\n");
        std::exit(1);
    }
    // The form is matched by class alone (no title), then its child by class and caption.
    button = zp::FindWindowEx(zp::FindWindow("TBenchForm", std::nullopt), {}, "TButton", "Press");
    if (!button) {
        std::fprintf(stderr, "window owner's button not found\n");
        std::exit(1);
    }
}

// A blocking echo server in its own process: the least any cross-process round trip costs.
void StartEcho()
{
    const std::string path = runtimeDir + "/echo.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0)
        std::exit(1);
    // The child keeps the listener and serves exactly one connection, echoing until the peer
    // closes (read gives 0) or a write falls short.
    echoPid = ::fork();
    if (echoPid == 0) {
        int fd = ::accept(listener, nullptr, nullptr);
        char buffer[256];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            if (::write(fd, buffer, static_cast<std::size_t>(n)) != n)
                break;
        ::_exit(0);
    }
    ::close(listener);
    // The listener was already listening before the fork, so this connect is queued in the backlog
    // of 1 until the child accepts it.
    echoFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(echoFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        std::exit(1);
}

// The same bytes a sent press puts on the wire each way.
bool EchoOnce()
{
    // Built once: an encoded Send frame for WM_LBUTTONDOWN, so the echo carries the same bytes as
    // a sent press.
    static const std::string request =
        zp::wire::Encode(zp::wire::Frame{zp::wire::Kind::Send, zp::WM_LBUTTONDOWN, 1, 0, 0, {}});
    char answer[256];
    if (::write(echoFd, request.data(), request.size()) != ssize_t(request.size()))
        return false;
    std::size_t got = 0;
    // A stream socket may return the echo in pieces, so reading goes on until as many bytes as
    // were written have come back.
    while (got < request.size()) {
        ssize_t n = ::read(echoFd, answer + got, sizeof answer - got);
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

void BM_UnixEchoRoundTrip(benchmark::State& state)
{
    for (auto _ : state)
        if (!EchoOnce())
            state.SkipWithError("echo failed");
}
BENCHMARK(BM_UnixEchoRoundTrip)->UseRealTime();

void BM_SentMessageRoundTrip(benchmark::State& state)
{
    // Real time rather than CPU time: most of each round trip is spent waiting on another process.
    for (auto _ : state)
        if (!zp::SendMessage(button, zp::WM_LBUTTONDOWN))
            state.SkipWithError("send failed");
}
BENCHMARK(BM_SentMessageRoundTrip)->UseRealTime();

// The panel's whole sent press: down, then up, which clicks the button.
void BM_SentPress(benchmark::State& state)
{
    for (auto _ : state)
        if (!zp::SendMessage(button, zp::WM_LBUTTONDOWN)
            || !zp::SendMessage(button, zp::WM_LBUTTONUP))
            state.SkipWithError("send failed");
}
BENCHMARK(BM_SentPress)->UseRealTime();

// Both round trips taken by turns, so a machine that gets busier or quieter during the run
// weighs on both alike; the counter `ratio` is the figure to quote.
void BM_SentVsEchoByTurns(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    // Summed separately over all iterations, with the echo always taken first and the send right
    // after it.
    Clock::duration echo{}, sent{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!EchoOnce())
            state.SkipWithError("echo failed");
        const auto t1 = Clock::now();
        if (!zp::SendMessage(button, zp::WM_LBUTTONDOWN))
            state.SkipWithError("send failed");
        const auto t2 = Clock::now();
        echo += t1 - t0;
        sent += t2 - t1;
    }
    // Per-iteration means; for example, 2 ms of echo over 100 iterations gives echo_ns = 20000.
    const double n = static_cast<double>(state.iterations());
    state.counters["echo_ns"] = std::chrono::duration<double, std::nano>(echo).count() / n;
    state.counters["sent_ns"] = std::chrono::duration<double, std::nano>(sent).count() / n;
    // Both sums have the same tick unit, so the ratio needs no conversion: 60 µs sent against 20
    // µs echo gives 3.0.
    state.counters["ratio"] = echo.count() > 0 ? double(sent.count()) / double(echo.count()) : 0;
    byTurnsRatio = state.counters["ratio"];
}
BENCHMARK(BM_SentVsEchoByTurns)->UseRealTime();

void BM_FindControl(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            zp::FindWindowEx(zp::FindWindow("TBenchForm", "Bench Form"), {}, "TButton", "Press"));
}
BENCHMARK(BM_FindControl)->UseRealTime();

// Prints as usual and also keeps the adjusted real time of each successful plain iteration run
// (aggregates skipped), so main can compare separate runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/zentrik-winbench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    runtimeDir = pattern;
    ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    // The owner must start before any benchmark runs, because StartOwner also fills in `button`.
    StartOwner();
    StartEcho();

    // Called after both forks, so the children never run the benchmark code.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Names carry suffixes such as "/real_time", hence the prefix match; the first name in map
    // order wins, and 0 means not found, which suppresses the printed ratio.
    auto find = [&](const std::string& prefix) {
        for (const auto& [name, time] : reporter.times)
            if (name.rfind(prefix, 0) == 0)
                return time;
        return 0.0;
    };
    const double echo = find("BM_UnixEchoRoundTrip");
    const double sent = find("BM_SentMessageRoundTrip");
    if (echo > 0 && sent > 0)
        std::printf("\nsent message round trip / plain Unix-socket echo = %.2fx (separate runs)\n",
                    sent / echo);
    if (byTurnsRatio > 0)
        std::printf(
            "sent message round trip / plain Unix-socket echo = %.2fx (by turns; aim <= 2x)\n",
            byTurnsRatio);

    ::close(echoFd);
    ::kill(ownerPid, SIGTERM);
    ::kill(echoPid, SIGTERM);
    ::waitpid(ownerPid, nullptr, 0);
    ::waitpid(echoPid, nullptr, 0);
    // The error_code overload makes a failed removal quiet instead of throwing.
    std::error_code ec;
    std::filesystem::remove_all(runtimeDir, ec);
    return 0;
}
