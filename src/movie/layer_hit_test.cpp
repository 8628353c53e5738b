// Hit testing: the command element under a device pixel, through the host's turns and hiding.
#include "movie/layered_renderer_p.h"

#include <optional>
#include <vector>

namespace zentrik::movie {

std::optional<CommandTarget> LayeredRenderer::Hit(double x, double y, const MovieState& state)
{
    if (!movie_ || geometry_.width <= 0)
        return std::nullopt;
    const MovieDocument& m = *movie_;
    std::optional<Affine> toStage = StageToDevice(m, geometry_).Inverse();
    if (!toStage)
        return std::nullopt;
    const Point stagePoint = toStage->Apply({x, y});
    Rect stage = m.stage;
    if (stagePoint.x < stage.x || stagePoint.y < stage.y || stagePoint.x > stage.x + stage.width
        || stagePoint.y > stage.y + stage.height)
        return std::nullopt;
    for (auto it = m.commands.rbegin(); it != m.commands.rend(); ++it) {
        pugi::xml_node e = it->element;
        if (!e.attribute("id"))
            continue;
        std::vector<pugi::xml_node> chain;
        bool shown = true;
        for (pugi::xml_node p = e; p && p != m.root; p = p.parent()) {
            chain.push_back(p);
            if (!Visible(p, state))
                shown = false;
        }
        if (!shown)
            continue;
        // Undo the host's rotations, outermost first.
        Point q = stagePoint;
        for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
            if (std::optional<Affine> r = HostRotation(*c, state))
                if (std::optional<Affine> ri = r->Inverse())
                    q = ri->Apply(q);
        }
        auto cached = logicalRects_.find(KeyOf(e));
        if (cached == logicalRects_.end()) {
            std::optional<Rect> r;
            if (SvgHandle* h = BaseHandle())
                r = h->LogicalRect(e.attribute("id").as_string(), m.stage);
            cached = logicalRects_.emplace(KeyOf(e), r).first;
        }
        const std::optional<Rect>& r = cached->second;
        if (r && q.x >= r->x && q.y >= r->y && q.x <= r->x + r->width && q.y <= r->y + r->height)
            return *it;
    }
    return std::nullopt;
}

} // namespace zentrik::movie
