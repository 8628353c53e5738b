// The movie player: an SVG movie kept as a DOM, changed by the host (clip rotation and
// visibility, variables) and rendered into an ARGB32 premultiplied buffer.
//
// Every setter, PercentLoaded and the command queue are safe from any thread and never wait for
// the GUI thread; rendering happens on the host's GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zentrik::movie {

enum class ScaleMode : int { ShowAll = 0, NoBorder = 1, ExactFit = 2, NoScale = 3 };

inline constexpr int kPropertyVisibility = 7;
inline constexpr int kPropertyRotation = 10;

struct FSCommand {
    std::string command;
    std::string args;
};

// A rendered frame: premultiplied ARGB32, native endian, `stride` bytes per row.
struct Frame {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;
};

class Player {
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Replaces the movie of layer 0 and starts it from its beginning. A file that is not a
    // movie leaves an empty, transparent stage and PercentLoaded below 100.
    void LoadMovie(int layer, const std::string& path);

    // "file://" + folder: relative references inside the movie resolve against it.
    void SetBase(const std::string& base);
    std::string Base() const;

    void SetScaleMode(int mode);
    int GetScaleMode() const;

    int PercentLoaded() const;
    // Why the last LoadMovie left an empty stage; empty after a good load.
    std::string LoadError() const;

    void SetVariable(const std::string& name, const std::string& value);
    std::string GetVariable(const std::string& name) const;

    // Property 10: rotation in degrees, clockwise, about the clip's pivot; 7: visibility 0/1.
    void TSetPropertyNum(const std::string& target, int property, double value);

    void Stop();
    void Play();
    bool IsPlaying() const;

    // Called from any thread whenever a render would give a different picture or a command
    // is queued; the host posts a repaint / a drain to its GUI thread.
    void SetChangeNotifier(std::function<void()> notify);

    // GUI thread: renders the stage at `width` x `height` device pixels (device pixel ratio
    // already applied). Returns false and leaves `frame` untouched when nothing changed since the
    // last render at this size.
    bool Render(Frame& frame, int width, int height, double devicePixelRatio = 1.0);
    // True when something changed since the last render.
    bool NeedsRender() const;

    // Milliseconds until the movie's own animation next changes the picture; -1 when it does
    // not animate (or is stopped).
    int NextFrameDelayMs() const;

    // Pointer at device pixel (x, y) of the last render: Click queues the FSCommand of the
    // topmost element under it that carries one and returns true; Hover returns whether a
    // command element is under the pointer (and updates the hover state).
    bool Click(double x, double y);
    bool Hover(double x, double y);

    // The picture the movie shows right now, rendered from one document with every change
    // applied (no caches). Slow; for checking the layered renderer and for comparison.
    bool RenderWholeDocument(Frame& frame, int width, int height, double devicePixelRatio = 1.0);

    // Seconds on a monotonic clock; the movie's animations run on it. Tests pass a fake.
    void SetTimeSource(std::function<double()> secondsNow);

    // GUI thread: hands every queued FSCommand to `handler`, one at a time, in order.
    void DispatchCommands(const std::function<void(const FSCommand&)>& handler);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zentrik::movie
