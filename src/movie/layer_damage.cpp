// Damage: where each layer lands in a frame, and which areas of the frame drawn last differ from
// the frame to draw, so that only those are drawn again.
#include "movie/layered_renderer_p.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace zentrik::movie {

namespace {

PixelBox Bound(const PixelBox& a, const PixelBox& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Adds `box` to a set of disjoint areas; areas that overlap or touch it become one box around
// them all (a few extra pixels drawn cost less than many small ones).
void AddArea(std::vector<PixelBox>& areas, PixelBox box)
{
    if (box.Empty())
        return;
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = areas.begin(); it != areas.end(); ++it) {
            const PixelBox grown{it->x0 - 1, it->y0 - 1, it->x1 + 1, it->y1 + 1};
            if (!Intersect(grown, box).Empty()) {
                box = Bound(box, *it);
                areas.erase(it);
                merged = true;
                break;
            }
        }
    }
    areas.push_back(box);
}

} // namespace

void LayeredRenderer::PlaceLayers(const FrameGeometry& geometry, const MovieState& state,
                                  const Affine& m)
{
    // Only the stage shows (turned clips could otherwise reach beyond it).
    const Rect stageRect = m.MapRect(movie_->stage);
    const PixelBox stage{
        std::max(0, static_cast<int>(std::floor(stageRect.x + 1e-6))),
        std::max(0, static_cast<int>(std::floor(stageRect.y + 1e-6))),
        std::min(geometry.width, static_cast<int>(std::ceil(stageRect.x + stageRect.width - 1e-6))),
        std::min(geometry.height,
                 static_cast<int>(std::ceil(stageRect.y + stageRect.height - 1e-6)))};
    auto clipped = [&](double x0, double y0, double x1, double y1) {
        return Intersect(stage, {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                                 static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))});
    };

    placements_.resize(layers_.size());
    for (size_t i = 0; i < layers_.size(); ++i) {
        Layer& l = *layers_[i];
        Placement& p = placements_[i];
        p = Placement{};
        pixman_image_t* src = l.surface.Image();
        if (!src)
            continue;
        const int sw = pixman_image_get_width(src), sh = pixman_image_get_height(src);
        std::optional<Affine> rotation;
        if (l.dynamic && l.node != movie_->root) {
            if (!Visible(l.node, state))
                continue;
            rotation = HostRotation(l.node, state);
        }
        p.source = src;
        p.picture = l.picture;
        if (rotation) {
            std::optional<Affine> mi = m.Inverse();
            if (!mi)
                continue;
            const Affine x = m * *rotation * *mi;
            std::optional<Affine> xi = x.Inverse();
            if (!xi)
                continue;
            Rect placed =
                x.MapRect({static_cast<double>(l.surface.x), static_cast<double>(l.surface.y),
                           static_cast<double>(sw), static_cast<double>(sh)});
            p.turned = true;
            p.transform = x;
            p.back = Affine::Translate(-l.surface.x, -l.surface.y) * *xi;
            const double sx0 = l.surface.x, sy0 = l.surface.y;
            p.quad[0] = x.Apply({sx0, sy0});
            p.quad[1] = x.Apply({sx0 + sw, sy0});
            p.quad[2] = x.Apply({sx0 + sw, sy0 + sh});
            p.quad[3] = x.Apply({sx0, sy0 + sh});
            p.box = clipped(placed.x - 1, placed.y - 1, placed.x + placed.width + 1,
                            placed.y + placed.height + 1);
        } else {
            p.box = clipped(l.surface.x, l.surface.y, l.surface.x + sw, l.surface.y + sh);
        }
        if (!p.Shown())
            p.source = nullptr;
    }
}

std::vector<PixelBox> LayeredRenderer::ChangedAreas(const Frame& frame,
                                                    const FrameGeometry& geometry) const
{
    std::vector<PixelBox> areas;
    const bool same = frame.drawnBy != 0 && frame.drawnBy == lastFrameStamp_
                      && frame.pixels.data() == lastFramePixels_ && geometry == composedGeometry_
                      && shown_.size() == placements_.size();
    if (!same) {
        areas.push_back({0, 0, geometry.width, geometry.height});
    } else {
        for (size_t i = 0; i < placements_.size(); ++i) {
            if (placements_[i].SameAs(shown_[i]))
                continue;
            if (shown_[i].Shown())
                AddArea(areas, shown_[i].box);
            if (placements_[i].Shown())
                AddArea(areas, placements_[i].box);
        }
    }
    return areas;
}

} // namespace zentrik::movie
