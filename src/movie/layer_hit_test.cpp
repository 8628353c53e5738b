// Hit testing: the command element under a device pixel, through the host's turns and hiding.
#include "movie/layered_renderer_p.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zentrik::movie {

namespace {

bool Inside(const Point& p, const Rect& r)
{
    // All four edges count as inside, so a point exactly on the right or bottom edge hits.
    return p.x >= r.x && p.y >= r.y && p.x <= r.x + r.width && p.y <= r.y + r.height;
}

Rect Intersection(const Rect& a, const Rect& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    // Disjoint rectangles give zero width or height, which Rect::empty reports as empty.
    return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

} // namespace

// Returns the element and its ancestors up to but excluding the root, innermost first. The result
// is empty when the element or any ancestor is hidden in this state, or when the element is the
// root.
std::vector<pugi::xml_node> LayeredRenderer::ShownChain(pugi::xml_node e,
                                                        const MovieState& state) const
{
    std::vector<pugi::xml_node> chain;
    for (pugi::xml_node p = e; p && p != movie_->Root; p = p.parent()) {
        if (!Visible(p, state))
            return {};
        chain.push_back(p);
    }
    return chain;
}

const std::optional<Rect>& LayeredRenderer::LogicalRectOf(pugi::xml_node e)
{
    // Each element's rectangle is looked up by id once and cached; a failed lookup is cached as
    // nothing.
    auto cached = logicalRects_.find(KeyOf(e));
    if (cached == logicalRects_.end()) {
        std::optional<Rect> r;
        // Without a base handle, nothing is cached for this element, and later calls return that
        // cached nothing.
        if (SvgHandle* h = BaseHandle())
            r = h->LogicalRect(e.attribute("id").as_string(), movie_->Stage);
        cached = logicalRects_.emplace(KeyOf(e), r).first;
    }
    return cached->second;
}

std::optional<CommandTarget> LayeredRenderer::Hit(double x, double y, const MovieState& state)
{
    if (!movie_ || geometry_.Width <= 0)
        return std::nullopt;
    const MovieDocument& m = *movie_;
    // The device point is mapped back to stage coordinates; a singular stage transform hits
    // nothing.
    std::optional<Affine> toStage = StageToDevice(m, geometry_).Inverse();
    if (!toStage)
        return std::nullopt;
    const Point stagePoint = toStage->Apply({x, y});
    if (!Inside(stagePoint, m.Stage))
        return std::nullopt;
    // Commands are tried from last to first, so where they overlap, the one listed later wins.
    for (auto it = m.Commands.rbegin(); it != m.Commands.rend(); ++it) {
        pugi::xml_node e = it->Element;
        if (!e.attribute("id"))
            continue;
        const std::vector<pugi::xml_node> chain = ShownChain(e, state);
        if (chain.empty())
            continue;
        // Undo the host's rotations, outermost first.
        Point q = stagePoint;
        // Reversing the chain walks from the outermost ancestor inward, undoing each ancestor's
        // turn before those nested in it. A turn without an inverse is skipped.
        for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
            if (std::optional<Affine> r = HostRotation(*c, state))
                if (std::optional<Affine> ri = r->Inverse())
                    q = ri->Apply(q);
        }
        const std::optional<Rect>& r = LogicalRectOf(e);
        if (r && Inside(q, *r))
            return *it;
    }
    return std::nullopt;
}

std::vector<LayeredRenderer::PlacedCommand> LayeredRenderer::Commands(const MovieState& state)
{
    std::vector<PlacedCommand> placed;
    if (!movie_ || geometry_.Width <= 0 || geometry_.Height <= 0)
        return placed;
    const MovieDocument& m = *movie_;
    const Affine toDevice = StageToDevice(m, geometry_);
    // Only the part of the stage inside the frame can hold a placed command.
    const Rect visible =
        Intersection(toDevice.MapRect(m.Stage), Rect{0, 0, static_cast<double>(geometry_.Width),
                                                     static_cast<double>(geometry_.Height)});
    for (const CommandTarget& target : m.Commands) {
        if (!target.Element.attribute("id"))
            continue;
        const std::vector<pugi::xml_node> chain = ShownChain(target.Element, state);
        if (chain.empty())
            continue;
        const std::optional<Rect>& r = LogicalRectOf(target.Element);
        if (!r || r->empty())
            continue;
        // The host's rotations as the picture has them: the innermost turns first.
        Affine toFrame = toDevice;
        // Multiplying outermost to innermost on the right makes the innermost turn act on a point
        // first. This is the order that Hit undoes in reverse.
        for (auto c = chain.rbegin(); c != chain.rend(); ++c)
            if (std::optional<Affine> turn = HostRotation(*c, state))
                toFrame = toFrame * *turn;
        // A command box lying wholly outside the visible stage is dropped.
        const Rect box = Intersection(toFrame.MapRect(*r), visible);
        if (!box.empty())
            placed.push_back({target, box});
    }
    return placed;
}

} // namespace zentrik::movie
