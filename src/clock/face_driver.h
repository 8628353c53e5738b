// TMyThread, the face driver: about once a second it turns a skin's three hands and writes the
// time (twice a second) and the date into the movie's variables.
#pragma once

#include "clock/clock_state.h"
#include "clock/worker_thread.h"
#include "platform/time/clock_source.h"
#include "platform/time/datetime.h"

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
    double hour = 0;
    double minute = 0;
    double second = 0;
};

// Hours are not reduced to twelve: 13:45:30 gives 412.5, 273, 180.
HandAngles AnglesAt(int hour, int minute, int second);

class TMyThread {
public:
    TMyThread(ClockState& state, FacePlayer& player, platform::TimeSource& time,
              platform::Sleeper& sleeper, platform::LocaleFormats formats);

    // Runs Execute on a thread of its own.
    void Start();
    // Waits for a started thread after it has stopped.
    void Join();

    // The driver's life on the calling thread: cycles until StopFlag is seen at a cycle's end.
    // A cycle that throws is logged and the driver starts again after a back-off
    // (WorkerThread); FaceThreadStopped is set once it ends for good.
    void Execute();

    const WorkerThread& Worker() const { return worker_; }

private:
    void Cycles();
    void Cycle();
    void Drive(const platform::LocalDateTime& at);
    std::string Format(const std::string& picture);
    // Once a minute: the time texts of the minute's remaining seconds, for the player to lay
    // out ahead (a text laid out on its own each second costs far more than sixty in a row).
    void ForeseeTimes(const platform::LocalDateTime& at);

    ClockState& state_;
    FacePlayer& player_;
    platform::TimeSource& time_;
    platform::Sleeper& sleeper_;
    platform::LocaleFormats formats_;
    // The last text made with each of formats_' pictures, and the reading it was made from.
    struct Formatted {
        const std::string* picture = nullptr;
        bool bySecond = true; // the picture shows nothing finer than seconds
        bool valid = false;
        platform::LocalDateTime at;
        std::string text;
    };
    std::vector<Formatted> formatted_;
    int foreseenMinute_ = -1; // minute of the day whose seconds were announced last
    WorkerThread worker_;     // last: joined before anything the thread uses goes
};

} // namespace zentrik::clock
