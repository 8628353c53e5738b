#include "platform/posix/posix.h"

#include "platform/posix/system_calls_p.h"

#include <atomic>
#include <cstdint>
#include <sys/eventfd.h>
#include <utility>

namespace zentrik::platform::posix {
namespace {

void AddTo(int fd, std::uint64_t count) noexcept
{
    (void)RetryOnInterrupt([&] { return Sys().write(fd, &count, sizeof count); });
}

std::uint64_t TakeFrom(int fd) noexcept
{
    std::uint64_t count = 0;
    const ssize_t n = RetryOnInterrupt([&] { return Sys().read(fd, &count, sizeof count); });
    return n == static_cast<ssize_t>(sizeof count) ? count : 0;
}

// Per signal, the counter its handler counts up, as descriptor + 1 (0: none yet). A counter is
// made once and kept for the life of the process: a handler may still be running on another
// thread when a watch ends, and must never write to a descriptor that was closed and reused.
std::atomic<int> gCounterFd[NSIG];
std::atomic<bool> gWatched[NSIG];

void CountSignal(int signal)
{
    const int saved = errno;
    if (const int fd = gCounterFd[signal].load() - 1; fd >= 0)
        AddTo(fd, 1);
    errno = saved;
}

} // namespace

EventCounter EventCounter::Create(std::error_code& ec)
{
    const int fd = Sys().eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ec = fd < 0 ? LastError() : std::error_code();
    return EventCounter(UniqueFd(fd));
}

void EventCounter::Add(std::uint64_t count) const noexcept
{
    AddTo(fd_.get(), count);
}

std::uint64_t EventCounter::Take() const noexcept
{
    return TakeFrom(fd_.get());
}

SignalWatch SignalWatch::Start(int signal, std::error_code& ec)
{
    SignalWatch watch;
    if (signal <= 0 || signal >= NSIG) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return watch;
    }
    if (gWatched[signal].exchange(true)) {
        ec = std::make_error_code(std::errc::device_or_resource_busy);
        return watch;
    }
    if (gCounterFd[signal].load() == 0) {
        EventCounter counter = EventCounter::Create(ec);
        if (ec) {
            gWatched[signal] = false;
            return watch;
        }
        gCounterFd[signal] = counter.fd_.release() + 1;
    }
    // What an earlier watch of this signal left counted is not this watch's.
    (void)TakeFrom(gCounterFd[signal].load() - 1);
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (Sys().sigaction(signal, &action, &watch.previous_) != 0) {
        ec = LastError();
        gWatched[signal] = false;
        return watch;
    }
    ec.clear();
    watch.signal_ = signal;
    return watch;
}

SignalWatch::SignalWatch(SignalWatch&& other) noexcept
    : signal_(std::exchange(other.signal_, 0)), previous_(other.previous_)
{}

SignalWatch& SignalWatch::operator=(SignalWatch&& other) noexcept
{
    if (this != &other) {
        Stop();
        signal_ = std::exchange(other.signal_, 0);
        previous_ = other.previous_;
    }
    return *this;
}

SignalWatch::~SignalWatch()
{
    Stop();
}

void SignalWatch::Stop() noexcept
{
    if (signal_ == 0)
        return;
    (void)Sys().sigaction(signal_, &previous_, nullptr);
    gWatched[signal_] = false;
    signal_ = 0;
}

int SignalWatch::fd() const noexcept
{
    return signal_ == 0 ? -1 : gCounterFd[signal_].load() - 1;
}

std::uint64_t SignalWatch::Take() const noexcept
{
    const int descriptor = fd();
    return descriptor < 0 ? 0 : TakeFrom(descriptor);
}

} // namespace zentrik::platform::posix
