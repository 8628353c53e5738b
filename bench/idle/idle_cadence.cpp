// The clock's wake-up pattern and nothing else: the GUI thread waits up to a second for events,
// the face driver sleeps twice 498 ms, the alarm scheduler 900 ms. What this costs is the floor
// under anything the clock does in those wake-ups, on the machine at hand.
#include <chrono>
#include <poll.h>
#include <thread>

namespace {

[[noreturn]] void SleepForever(std::chrono::milliseconds each)
{
    for (;;)
        std::this_thread::sleep_for(each);
}

} // namespace

int main()
{
    using namespace std::chrono_literals;
    std::thread face([] { SleepForever(498ms); });
    std::thread scheduler([] { SleepForever(900ms); });
    for (;;)
        ::poll(nullptr, 0, 1000);
}
