// How the clock's process is set up to cost little while it idles all day: Qt's own event
// dispatcher instead of the GLib one for its once-a-second wake-ups, and one malloc arena for
// its three threads, which allocate a few strings a second between them.
#pragma once

namespace zentrik::clock {

// Chooses Qt's own event dispatcher for the application object about to be made, unless the
// user chose already (QT_NO_GLIB set) or a GTK platform theme, which runs on the GLib loop,
// was asked for. Keep the object until the application object exists: its destructor takes
// the choice out of the environment again, so the programs the clock starts do not inherit it.
class LeanEventLoop {
public:
    LeanEventLoop();
    ~LeanEventLoop();
    LeanEventLoop(const LeanEventLoop&) = delete;
    LeanEventLoop& operator=(const LeanEventLoop&) = delete;

    bool Chosen() const { return chosen_; }

private:
    bool chosen_ = false;
};

// One malloc arena, and freed memory at the top of the heap handed back sooner.
void UseLeanMemory();

} // namespace zentrik::clock
