// The movie player: an SVG movie kept as a DOM, changed by the host (clip rotation and
// visibility, variables) and rendered into an ARGB32 premultiplied buffer.
//
// Every setter, PercentLoaded and the command queue are safe from any thread and never wait for
// the GUI thread; rendering happens on the host's GUI thread.
//
// The movie format (an SVG 1.1 document, our attributes in xmlns:zm="urn:zentrik:movie"):
// - The stage is the root's viewBox, else 0 0 width height; only the stage is shown. It is
//   placed by ScaleMode: 0 show all (uniform, letterboxed, centred), 1 no border (uniform,
//   cropped, centred), 2 exact fit (stretched), 3 no scale (the root's width and height in
//   device-independent pixels, the viewBox size when they are missing, centred); other values
//   show all.
// - A clip is any drawn element with an id. Property 10 turns it clockwise about its pivot,
//   outside its own transform: zm:pivot="x y" in its parent's user space, else Inkscape's
//   rotation centre (inkscape:transform-center-x/-y: an offset from the centre of its box in
//   root units, y pointing up), else the centre of the stage. Property 7: 0 hides, anything
//   else shows. Unknown ids and other properties are ignored.
// - zm:var="name" on <text>/<tspan> shows the variable's value (the text as written until it
//   is first set; on a <text> whose characters sit in a tspan, in that tspan).
// - zm:visible-if="name=value" shows an element while the variable holds exactly that value,
//   zm:visible-if="name" while it is not empty (a variable never set counts as empty).
// - zm:command="cmd" [zm:arg="text"]: a click inside the element's box sends FSCommand(cmd,
//   arg); the topmost shown one wins. The element under the pointer gets class "zm-hover".
// - zm:onload="cmd" [zm:onload-arg="text"] on the root: sent once after every load.
// - SMIL: animateTransform (rotate, translate, scale) and animate of opacity, with from/to or
//   values, dur, begin (an offset), repeatCount, fill="freeze", additive="sum".
// - Images (PNG, JPEG) are the only outside resources: hrefs resolve against Base ("file://" +
//   folder, the folder's name taken as written) to regular files inside that folder's real path,
//   or are data: URLs; anything else draws nothing (no network, no Base: nothing external).
//   Other documents (external <use>, SVG images, style sheet imports, XInclude, url() naming
//   anything but #id) refuse the movie.
// - Refused (PercentLoaded 0, empty stage): files over 8 MiB, more than 20000 elements, nesting
//   deeper than 100, document types with entities, anything that is not SVG, and movies whose
//   estimated drawing work is beyond the budget of movie_budget_p.h (LoadError says why).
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
    std::string Command;
    std::string Args;
};

struct FrameRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const FrameRect&) const = default;
};

// A button of the movie (an element with zm:command) as a host lists it for the user.
struct MovieButton {
    std::string Id;   // the element's id: what Press takes
    std::string Name; // the element's <title>, else the text it shows; blanks as SVG shows them
    FrameRect Box;    // where it lies in the last render, device pixels
};

// A rendered frame: premultiplied ARGB32, native endian, `Stride` bytes per row.
struct Frame {
    int Width = 0;
    int Height = 0;
    int Stride = 0;
    std::vector<std::uint8_t> Pixels;
    // The areas the last Render drew (device pixels); the rest of the frame kept its pixels,
    // including any change the host made to them.
    std::vector<FrameRect> Changed;
    // Which render drew the pixels (the renderer's own mark; 0 for a frame not drawn yet).
    std::uint64_t DrawnBy = 0;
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
    // Values the host is about to give a variable (a clock knows the texts of the coming
    // seconds). A hint that changes nothing shown: the next Render draws the texts bound to the
    // variable ahead, while it is drawing anyway, so a later SetVariable to one of them costs no
    // text layout. Replaces the earlier hint for the variable.
    void ForeseeVariable(const std::string& name, std::vector<std::string> values);

    // Property 10: rotation in degrees, clockwise, about the clip's pivot; 7: visibility 0/1.
    void TSetPropertyNum(const std::string& target, int property, double value);

    void Stop();
    void Play();
    bool IsPlaying() const;

    // Called from any thread whenever a render would give a different picture or a command
    // is queued; the host posts a repaint / a drain to its GUI thread.
    void SetChangeNotifier(std::function<void()> notify);

    // GUI thread: renders the stage at `width` x `height` device pixels (device pixel ratio
    // already applied; at most 16384 each way). Returns false and leaves `frame` untouched when
    // nothing changed since the last render at this size. Hand the same Frame every time: its
    // buffer is reused, and only the areas that changed since it was drawn are drawn again
    // (frame.changed lists them).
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
    // GUI thread: the buttons a click on the last render could reach, in paint order (the
    // topmost last); empty before the first render of the current movie. For hosts that offer
    // the buttons to keyboards and screen readers.
    std::vector<MovieButton> Buttons();
    // GUI thread: queues the command of button `id` as a click on it would; false (nothing
    // queued) when the last render shows no such button.
    bool Press(const std::string& id);

    // The picture the movie shows right now, rendered from one document with every change
    // applied (no caches). Slow; for checking the layered renderer and for comparison.
    bool RenderWholeDocument(Frame& frame, int width, int height, double devicePixelRatio = 1.0);

    // Seconds on a monotonic clock; the movie's animations run on it. Tests pass a fake.
    void SetTimeSource(std::function<double()> secondsNow);

    // GUI thread: hands every queued FSCommand to `handler`, one at a time, in order.
    void DispatchCommands(const std::function<void(const FSCommand&)>& handler);
    // Any thread: whether an FSCommand waits for DispatchCommands.
    bool HasPendingCommands() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace zentrik::movie
