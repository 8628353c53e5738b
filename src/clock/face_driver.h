// TMyThread, the face driver: at every whole second of the wall clock it turns a skin's three
// hands and writes the time and the date into the movie's variables.
#pragma once

#include "clock/clock_state.h"
#include "clock/worker_thread.h"
#include "platform/time/clock_source.h"
#include "platform/time/datetime.h"

#include <memory>
#include <string>
#include <vector>

namespace zentrik::clock {

// The part of the movie player the driver uses. Every call returns without waiting for the GUI
// thread, so the driver can never hold up shutdown.
class FacePlayer {
public:
    virtual ~FacePlayer() = default;
    virtual int PercentLoaded() = 0;
    virtual void TSetPropertyNum(const std::string& target, int property, double value) = 0;
    virtual void SetVariable(const std::string& name, const std::string& value) = 0;
    // The texts a variable is about to show: a hint the player may use to lay them out ahead.
    virtual void ForeseeVariable(const std::string& /*name*/, std::vector<std::string> /*values*/)
    {}
};

struct HandAngles {
    double Hour = 0;
    double Minute = 0;
    double Second = 0;
};

// Hours are not reduced to twelve: 13:45:30 gives 412.5, 273, 180.
HandAngles AnglesAt(int hour, int minute, int second);

class TMyThread {
public:
    // Driven by Tick, or on a thread of its own (Start) that waits on a timer of the system's
    // real-time clock.
    TMyThread(ClockState& state, FacePlayer& player, platform::TimeSource& time,
              platform::Sleeper& sleeper, platform::LocaleFormats formats);
    // Waits on `wait` when it runs on a thread (Execute, Start); `wait` outlives the driver.
    TMyThread(ClockState& state, FacePlayer& player, platform::TimeSource& time,
              platform::Sleeper& sleeper, platform::WallClockWait& wait,
              platform::LocaleFormats formats);
    ~TMyThread();
    TMyThread(const TMyThread&) = delete;
    TMyThread& operator=(const TMyThread&) = delete;

    // One cycle, for a caller that does the waiting (the face's ticker, which repaints right
    // after it in the same wake-up): `why` tells why its wait ended. A cycle that throws is
    // logged and the driver rests for a back-off that doubles as WorkerThread's does. Once
    // StopFlag is seen it sets FaceThreadStopped and returns false: the driver is done.
    bool Tick(platform::WaitEnd why = platform::WaitEnd::Reached);
    // Cycles that threw, in Tick.
    int failures() const { return failures_; }

    // Runs Execute on a thread of its own.
    void Start();
    // Waits for a started thread after it has stopped.
    void Join();

    // The driver's life on the calling thread: a cycle at every whole second until StopFlag is
    // seen (a stop ends the wait at once). A cycle that throws is logged and the driver starts
    // again after a back-off (WorkerThread); FaceThreadStopped is set once it ends for good.
    void Execute();

    const WorkerThread& Worker() const { return worker_; }

private:
    void UseWait(platform::WallClockWait* wait);
    void Cycles();
    // False when the gate is closed: nothing to drive.
    bool Cycle();
    void Drive(const platform::LocalDateTime& at);
    std::string Format(const std::string& picture);
    // Once a minute: the time texts of the minute's remaining seconds, for the player to lay
    // out ahead (a text laid out on its own each second costs far more than sixty in a row).
    void ForeseeTimes(const platform::LocalDateTime& at);

    ClockState& state_;
    FacePlayer& player_;
    platform::TimeSource& time_;
    platform::Sleeper& sleeper_;
    std::unique_ptr<platform::WallClockWait> ownWait_;
    platform::WallClockWait* wait_ = nullptr;
    int waker_ = -1;
    platform::LocaleFormats formats_;
    // The last text made with each of formats_' pictures, and the reading it was made from.
    struct Formatted {
        const std::string* Picture = nullptr;
        bool BySecond = true; // the picture shows nothing finer than seconds
        bool Valid = false;
        platform::LocalDateTime At;
        std::string Text;
    };
    std::vector<Formatted> formatted_;
    int foreseenMinute_ = -1; // minute of the day whose seconds were announced last
    int restTicks_ = 0;       // ticks still to rest after a failure
    unsigned backOffMs_ = WorkerThread::kFirstBackOffMs;
    int failures_ = 0;
    WorkerThread worker_; // last: joined before anything the thread uses goes
};

} // namespace zentrik::clock
