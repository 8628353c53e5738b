/*
 * Plays a loaded movie for a host: it keeps what the host sets (variables, clip rotation and
 * visibility, hover, play state, base, scale mode) and renders frames from a snapshot of it. Host
 * calls lock mu only briefly. Render and the hit-testing calls take renderMu first and then copy
 * the state under mu, so LayeredRenderer draws with mu released. A generation number ties the
 * renderer to the movie it was given, so clicks and button lists that would read an older movie
 * give nothing. Button clicks and the onload command go into a queue, which DispatchCommands
 * drains with no lock held; change notifications are also called outside the lock.
 */
#include "movie/player.h"

#include "movie/layered_renderer.h"
#include "movie/movie_document.h"
#include "movie/movie_state.h"
#include "movie/plain_text.h"
#include "movie/svg_handle.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>

namespace zentrik::movie {

namespace {

// Animations are redrawn at most this often; NeedsRenderLocked and NextFrameDelayMs both use it.
constexpr double kAnimationFrameSeconds = 1.0 / 30.0;
// A requested frame larger than this on either side is refused by both render calls.
constexpr int kMaxFrameSide = 16384;

// Only differences between readings matter, because origin and pausedAt come from the same clock.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// True while any animation has yet to reach its active end at t. Once every one has ended, no more
// timed frames are asked for.
bool AnimatesAt(const MovieDocument& m, double t)
{
    for (const auto& [target, anims] : m.Animations) {
        (void)target;
        for (const Animation& a : anims)
            if (t < a.ActiveEnd())
                return true;
    }
    return false;
}

// The characters of the texts drawn inside `n`, in document order.
void ShownTexts(const MovieDocument& m, pugi::xml_node n, bool inText, std::string& into)
{
    for (pugi::xml_node c : n.children()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            if (inText) {
                into += c.value();
                into += ' ';
            }
        } else if (c.type() == pugi::node_element) {
            const std::string_view local = m.LocalName(c);
            if (local == "title" || local == "desc")
                continue;
            ShownTexts(m, c, inText || local == "text", into);
        }
    }
}

// What a button is called: its own <title>, as SVG names an element for assistive
// technology; else the words it shows.
std::string ButtonName(const MovieDocument& m, pugi::xml_node e)
{
    for (pugi::xml_node c : e.children())
        if (m.LocalName(c) == "title")
            return CollapseSpaces(c.text().get());
    std::string shown;
    ShownTexts(m, e, false, shown);
    return CollapseSpaces(shown);
}

// Rounds outward to whole pixels: x = 1.5 with width 2 gives left 1 and width ceil(3.5) − 1 = 3.
FrameRect Enclosing(const Rect& r)
{
    const int left = static_cast<int>(std::floor(r.x));
    const int top = static_cast<int>(std::floor(r.y));
    return {left, top, static_cast<int>(std::ceil(r.x + r.width)) - left,
            static_cast<int>(std::ceil(r.y + r.height)) - top};
}

} // namespace

// Lock order is renderMu before mu: HitAt, Hover and Render take mu while holding renderMu, and
// nothing takes renderMu while holding mu.
struct Player::Impl {
    // Everything the host changes; held only briefly, never while drawing.
    mutable std::mutex mu;
    std::shared_ptr<const MovieDocument> movie;
    std::string loadError = "no movie loaded";
    // Raised by each LoadMovie and compared with rendererGeneration to tell whether the renderer
    // shows the current movie.
    std::uint64_t generation = 0;
    std::string base;
    int scaleMode = 0;
    MovieState state;
    bool playing = true;
    // origin is the clock reading at movie time zero; pausedAt is the reading taken when playback
    // stopped.
    double origin = 0;
    double pausedAt = 0;
    bool dirty = true;
    std::deque<FSCommand> queue;
    std::map<std::string, std::vector<std::string>> foreseen; // for the next Render
    // Shared, so a setter takes a reference to call outside the lock instead of a copy.
    std::shared_ptr<const std::function<void()>> notify;
    std::function<double()> now = SteadySeconds;
    // Set to −1 so that, while animating, the first frame after a load is due at once.
    double lastRenderedTime = -1;

    // The GUI thread's side.
    std::mutex renderMu;
    LayeredRenderer renderer;
    // All ones, so the first Sync hands a movie to the renderer even at generation 0.
    std::uint64_t rendererGeneration = ~std::uint64_t{0};
    std::string rendererBase;
    FrameGeometry lastGeometry;
    bool rendered = false;

    // With origin 100, a clock at 103.5 gives 3.5 s; after pausing at 102, it stays at 2 s.
    double MovieTimeLocked() const { return (playing ? now() : pausedAt) - origin; }

    bool AnimatingLocked() const
    {
        return movie && playing && !movie->Animations.empty()
               && AnimatesAt(*movie, MovieTimeLocked());
    }

    // Asks for a frame on any marked change; while animating, it also asks once a frame interval
    // of movie time has passed since the last render.
    bool NeedsRenderLocked() const
    {
        if (dirty)
            return true;
        if (AnimatingLocked())
            return MovieTimeLocked() - lastRenderedTime >= kAnimationFrameSeconds;
        return false;
    }

    // Marks a change and tells the host (outside the lock).
    void Changed(std::unique_lock<std::mutex>& lock)
    {
        dirty = true;
        std::shared_ptr<const std::function<void()>> n = notify;
        lock.unlock();
        if (n)
            (*n)();
    }

    // The command element under a device pixel of the last render, if that render shows the
    // current movie. The caller holds renderMu.
    std::optional<CommandTarget> HitAt(double x, double y)
    {
        MovieState snapshot;
        {
            std::lock_guard lock(mu);
            if (!rendered || generation != rendererGeneration)
                return std::nullopt;
            snapshot = state;
        }
        return renderer.Hit(x, y, snapshot);
    }

    // The buttons of the last render, if it shows the current movie. The caller holds renderMu.
    std::vector<LayeredRenderer::PlacedCommand> CommandsShown()
    {
        MovieState snapshot;
        {
            std::lock_guard lock(mu);
            if (!rendered || generation != rendererGeneration)
                return {};
            snapshot = state;
        }
        return renderer.Commands(snapshot);
    }

    // Queues a command and tells the host (the lock is not held).
    void Queue(FSCommand command)
    {
        std::unique_lock lock(mu);
        queue.push_back(std::move(command));
        std::shared_ptr<const std::function<void()>> n = notify;
        lock.unlock();
        if (n)
            (*n)();
    }

    // Runs with renderMu held. A new movie or base clears rendered, so nothing hit-tests against
    // the renderer until Render has drawn with it.
    void Sync(std::shared_ptr<const MovieDocument> m, std::uint64_t gen, const std::string& b)
    {
        if (gen != rendererGeneration || b != rendererBase) {
            renderer.SetMovie(std::move(m), BaseFolderFromUrl(b));
            rendererGeneration = gen;
            rendererBase = b;
            rendered = false;
        }
    }
};

Player::Player() : impl_(std::make_unique<Impl>())
{
    impl_->origin = impl_->now();
}
Player::~Player() = default;

void Player::LoadMovie(int layer, const std::string& path)
{
    if (layer != 0)
        return; // only the main layer exists here
    // The file is loaded before mu is taken, so other callers are not held up while it loads.
    LoadOutcome outcome = LoadMovieFile(path);
    std::unique_lock lock(impl_->mu);
    Impl& d = *impl_;
    d.movie = std::move(outcome.Movie);
    d.loadError = std::move(outcome.Error);
    ++d.generation;
    // Variables, clips and hover are reset for the new movie. The onload command is queued before
    // Changed, so the host finds it when notified.
    d.state = MovieState{};
    d.playing = true;
    d.origin = d.now();
    d.lastRenderedTime = -1;
    if (d.movie && d.movie->Onload)
        d.queue.push_back({d.movie->Onload->first, d.movie->Onload->second});
    d.Changed(lock);
}

void Player::SetBase(const std::string& base)
{
    std::unique_lock lock(impl_->mu);
    if (impl_->base == base)
        return;
    impl_->base = base;
    impl_->Changed(lock);
}

std::string Player::Base() const
{
    std::lock_guard lock(impl_->mu);
    return impl_->base;
}

void Player::SetScaleMode(int mode)
{
    std::unique_lock lock(impl_->mu);
    if (impl_->scaleMode == mode)
        return;
    impl_->scaleMode = mode;
    impl_->Changed(lock);
}

int Player::GetScaleMode() const
{
    std::lock_guard lock(impl_->mu);
    return impl_->scaleMode;
}

// 100 once any movie is loaded; 0 otherwise, including after a failed load.
int Player::PercentLoaded() const
{
    std::lock_guard lock(impl_->mu);
    return impl_->movie ? 100 : 0;
}

std::string Player::LoadError() const
{
    std::lock_guard lock(impl_->mu);
    return impl_->loadError;
}

// An unchanged value returns at once. A new value is always stored, but it marks a change only
// when a text binding or a condition reads that variable.
void Player::SetVariable(const std::string& name, const std::string& value)
{
    std::unique_lock lock(impl_->mu);
    Impl& d = *impl_;
    auto it = d.state.Variables.find(name);
    if (it != d.state.Variables.end() && it->second == value)
        return;
    d.state.Variables[name] = value;
    bool shown = false;
    if (d.movie) {
        for (const TextBinding& t : d.movie->Texts)
            shown = shown || t.Variable == name;
        for (const Condition& c : d.movie->Conditions)
            shown = shown || c.Variable == name;
    }
    if (shown)
        d.Changed(lock);
}

// Replaces any earlier list for the name; the next Render consumes it.
void Player::ForeseeVariable(const std::string& name, std::vector<std::string> values)
{
    std::lock_guard lock(impl_->mu);
    impl_->foreseen[name] = std::move(values);
}

std::string Player::GetVariable(const std::string& name) const
{
    std::lock_guard lock(impl_->mu);
    auto it = impl_->state.Variables.find(name);
    if (it != impl_->state.Variables.end())
        return it->second;
    if (impl_->movie)
        if (std::optional<std::string> v = impl_->movie->InitialValue(name))
            return *v;
    return {};
}

// Only rotation and visibility are taken; non-finite values, unknown ids and the root are ignored.
// Any nonzero visibility value, 0.5 for example, means visible.
void Player::TSetPropertyNum(const std::string& target, int property, double value)
{
    if (property != kPropertyRotation && property != kPropertyVisibility)
        return;
    if (!std::isfinite(value))
        return;
    std::unique_lock lock(impl_->mu);
    Impl& d = *impl_;
    if (!d.movie)
        return;
    auto node = d.movie->ById.find(target);
    if (node == d.movie->ById.end() || node->second == d.movie->Root)
        return;
    // Only what is drawn where it stands can turn or hide (not what sits in <defs>).
    pugi::xml_node drawn = node->second;
    // A tspan is followed up to its nearest non-tspan ancestor before the drawn check.
    while (drawn && drawn != d.movie->Root && d.movie->LocalName(drawn) == "tspan")
        drawn = drawn.parent();
    if (!d.movie->IsDrawn(drawn))
        return;
    ClipState& clip = d.state.Clips[target];
    ClipState before = clip;
    if (property == kPropertyRotation)
        clip.Rotation = value;
    else
        clip.Visible = value != 0;
    // A first mention changes how the movie is split into layers even when the picture stays.
    if (!(before == clip) || (!before.Rotation && !before.Visible))
        d.Changed(lock);
}

// Freezes movie time at pausedAt without marking a change.
void Player::Stop()
{
    std::lock_guard lock(impl_->mu);
    if (!impl_->playing)
        return;
    impl_->pausedAt = impl_->now();
    impl_->playing = false;
}

void Player::Play()
{
    std::unique_lock lock(impl_->mu);
    if (impl_->playing)
        return;
    // Shifts origin by the length of the pause: paused at 50 and resumed at 58 moves origin on by
    // 8, so movie time continues where it stopped.
    impl_->origin += impl_->now() - impl_->pausedAt;
    impl_->playing = true;
    impl_->Changed(lock);
}

bool Player::IsPlaying() const
{
    std::lock_guard lock(impl_->mu);
    return impl_->playing;
}

void Player::SetChangeNotifier(std::function<void()> notify)
{
    std::lock_guard lock(impl_->mu);
    impl_->notify =
        notify ? std::make_shared<const std::function<void()>>(std::move(notify)) : nullptr;
}

void Player::SetTimeSource(std::function<double()> secondsNow)
{
    std::lock_guard lock(impl_->mu);
    // Keeps movie time continuous across clocks: at movie time 5, a new clock reading 1000 gives
    // origin 995. pausedAt moves too, so a paused movie also stays at 5.
    double movieTime = impl_->MovieTimeLocked();
    impl_->now = secondsNow ? std::move(secondsNow) : std::function<double()>(SteadySeconds);
    double t = impl_->now();
    impl_->origin = t - movieTime;
    impl_->pausedAt = t;
}

bool Player::Render(Frame& frame, int width, int height, double devicePixelRatio)
{
    // A negative width or height is clamped to 0, and a non-positive ratio becomes 1.
    if (width > kMaxFrameSide || height > kMaxFrameSide)
        return false;
    std::lock_guard renderLock(impl_->renderMu);
    Impl& d = *impl_;
    FrameGeometry geometry{std::max(0, width), std::max(0, height),
                           devicePixelRatio > 0 ? devicePixelRatio : 1.0, 0};
    std::shared_ptr<const MovieDocument> movie;
    std::uint64_t gen;
    std::string base;
    MovieState state;
    std::map<std::string, std::vector<std::string>> foreseen;
    {
        std::lock_guard lock(d.mu);
        geometry.ScaleMode = d.scaleMode;
        // Returns false without drawing when the geometry, the movie and the base are those of the
        // last frame and no render is due.
        if (d.rendered && geometry == d.lastGeometry && !d.NeedsRenderLocked()
            && d.generation == d.rendererGeneration && d.base == d.rendererBase)
            return false;
        // dirty is cleared before drawing, so a change made during the draw marks it again and is
        // drawn next time.
        d.dirty = false;
        movie = d.movie;
        gen = d.generation;
        base = d.base;
        state = d.state;
        state.Time = d.MovieTimeLocked();
        d.lastRenderedTime = state.Time;
        // Swapping empties the shared map, so each foreseen list is used once.
        foreseen.swap(d.foreseen);
    }
    d.Sync(movie, gen, base);
    d.renderer.Render(frame, geometry, state);
    d.lastGeometry = geometry;
    d.rendered = true;
    // After the frame: the texts of the coming values are drawn while everything they need is
    // at hand.
    for (const auto& [name, values] : foreseen)
        d.renderer.PrepareTexts(geometry, name, values);
    return true;
}

// Uses neither renderMu nor the layered renderer. Without a movie, it returns an all-zero frame
// marked as changed in full.
bool Player::RenderWholeDocument(Frame& frame, int width, int height, double devicePixelRatio)
{
    if (width > kMaxFrameSide || height > kMaxFrameSide)
        return false;
    std::shared_ptr<const MovieDocument> movie;
    std::string base;
    MovieState state;
    FrameGeometry geometry{std::max(0, width), std::max(0, height),
                           devicePixelRatio > 0 ? devicePixelRatio : 1.0, 0};
    {
        std::lock_guard lock(impl_->mu);
        geometry.ScaleMode = impl_->scaleMode;
        movie = impl_->movie;
        base = impl_->base;
        state = impl_->state;
        state.Time = impl_->MovieTimeLocked();
    }
    if (!movie) {
        frame.Width = geometry.Width;
        frame.Height = geometry.Height;
        frame.Stride = geometry.Width * 4;
        frame.Pixels.assign(static_cast<size_t>(frame.Stride) * geometry.Height, 0);
        frame.DrawnBy = 0;
        frame.Changed.assign(1, {0, 0, geometry.Width, geometry.Height});
        return true;
    }
    movie::RenderWholeDocument(*movie, BaseFolderFromUrl(base), state, geometry, frame);
    return true;
}

bool Player::NeedsRender() const
{
    std::lock_guard lock(impl_->mu);
    return impl_->NeedsRenderLocked();
}

// Returns −1 when nothing animates. Last render at 2.0 and now 2.02 leaves about 0.0133 s, so 14
// ms; an overdue frame gives 0.
int Player::NextFrameDelayMs() const
{
    std::lock_guard lock(impl_->mu);
    const Impl& d = *impl_;
    if (!d.AnimatingLocked())
        return -1;
    double wait = d.lastRenderedTime + kAnimationFrameSeconds - d.MovieTimeLocked();
    return std::max(0, static_cast<int>(std::ceil(wait * 1000.0)));
}

bool Player::Click(double x, double y)
{
    std::lock_guard renderLock(impl_->renderMu);
    Impl& d = *impl_;
    std::optional<CommandTarget> hit = d.HitAt(x, y);
    if (!hit)
        return false;
    d.Queue({hit->Command, hit->Arg});
    return true;
}

// The id is empty when nothing is hit or the hit element has no id. A new hover marks a change
// only when the movie styles hover.
bool Player::Hover(double x, double y)
{
    std::lock_guard renderLock(impl_->renderMu);
    Impl& d = *impl_;
    std::optional<CommandTarget> hit = d.HitAt(x, y);
    std::string id = hit ? std::string(hit->Element.attribute("id").as_string()) : std::string();
    std::unique_lock lock(d.mu);
    if (d.state.HoverId != id) {
        d.state.HoverId = id;
        if (d.movie && d.movie->HoverStyled)
            d.Changed(lock);
    }
    return hit.has_value();
}

std::vector<MovieButton> Player::Buttons()
{
    std::lock_guard renderLock(impl_->renderMu);
    std::vector<MovieButton> buttons;
    const std::shared_ptr<const MovieDocument>& movie = impl_->renderer.Movie();
    for (const LayeredRenderer::PlacedCommand& c : impl_->CommandsShown())
        buttons.push_back({c.Target.Element.attribute("id").as_string(),
                           ButtonName(*movie, c.Target.Element), Enclosing(c.Box)});
    return buttons;
}

// Queues the command of the first shown button whose id matches; it returns false when the id is
// not among the buttons shown.
bool Player::Press(const std::string& id)
{
    std::lock_guard renderLock(impl_->renderMu);
    for (const LayeredRenderer::PlacedCommand& c : impl_->CommandsShown()) {
        if (id == c.Target.Element.attribute("id").as_string()) {
            impl_->Queue({c.Target.Command, c.Target.Arg});
            return true;
        }
    }
    return false;
}

bool Player::HasPendingCommands() const
{
    std::lock_guard lock(impl_->mu);
    return !impl_->queue.empty();
}

// Pops one command at a time under mu and calls the handler with no lock held. The handler may
// queue more, and those are handled in the same call before it returns on an empty queue.
void Player::DispatchCommands(const std::function<void(const FSCommand&)>& handler)
{
    while (true) {
        FSCommand cmd;
        {
            std::lock_guard lock(impl_->mu);
            if (impl_->queue.empty())
                return;
            cmd = std::move(impl_->queue.front());
            impl_->queue.pop_front();
        }
        handler(cmd);
    }
}

} // namespace zentrik::movie
