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
    return {std::min(a.X0, b.X0), std::min(a.Y0, b.Y0), std::max(a.X1, b.X1), std::max(a.Y1, b.Y1)};
}

// Adds `box` to a set of disjoint areas; areas that overlap or touch it become one box around
// them all (a few extra pixels drawn cost less than many small ones).
void AddArea(std::vector<PixelBox>& areas, PixelBox box)
{
    // Empty boxes add nothing.
    if (box.Empty())
        return;
    // The scan restarts after each merge because the enlarged box may now reach areas it missed.
    // The loop ends when a full pass merges nothing, which leaves the areas neither overlapping
    // nor touching.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = areas.begin(); it != areas.end(); ++it) {
            // Growing by one pixel makes boxes that only share an edge count as touching. For
            // example, {0,0,10,10} grows to {-1,-1,11,11}, so adding {10,0,20,10} merges the two
            // into {0,0,20,10}.
            const PixelBox grown{it->X0 - 1, it->Y0 - 1, it->X1 + 1, it->Y1 + 1};
            if (!Intersect(grown, box).Empty()) {
                box = Bound(box, *it);
                // Erasing invalidates the iterator, so the inner loop stops at once and the outer
                // loop rescans.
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
    const Rect stageRect = m.MapRect(movie_->Stage);
    // Stage rectangle in device pixels, clamped to the frame. The 1e-6 nudges stop an edge within
    // a rounding error of a whole pixel from adding one. For example, x = 9.9999999 floors to 10,
    // not 9.
    const PixelBox stage{
        std::max(0, static_cast<int>(std::floor(stageRect.x + 1e-6))),
        std::max(0, static_cast<int>(std::floor(stageRect.y + 1e-6))),
        std::min(geometry.Width, static_cast<int>(std::ceil(stageRect.x + stageRect.width - 1e-6))),
        std::min(geometry.Height,
                 static_cast<int>(std::ceil(stageRect.y + stageRect.height - 1e-6)))};
    auto clipped = [&](double x0, double y0, double x1, double y1) {
        return Intersect(stage, {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                                 static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))});
    };

    // There is one placement per layer, by index, so placements_[i], layers_[i] and shown_[i]
    // describe the same layer.
    placements_.resize(layers_.size());
    for (size_t i = 0; i < layers_.size(); ++i) {
        Layer& l = *layers_[i];
        Placement& p = placements_[i];
        // Resetting first means a layer skipped below (no picture, hidden, or singular transform)
        // leaves an unshown placement rather than stale values.
        p = Placement{};
        pixman_image_t* src = l.Pixels.Image();
        if (!src)
            continue;
        const int sw = pixman_image_get_width(src), sh = pixman_image_get_height(src);
        std::optional<Affine> rotation;
        // Only dynamic layers other than the root follow the state's visibility and rotation;
        // static runs and a root layer are placed unturned.
        if (l.Dynamic && l.Node != movie_->Root) {
            if (!Visible(l.Node, state))
                continue;
            rotation = HostRotation(l.Node, state);
        }
        p.Source = src;
        p.Picture = l.Picture;
        if (rotation) {
            std::optional<Affine> mi = m.Inverse();
            if (!mi)
                continue;
            // x takes a device point back to stage coordinates, turns it, and maps it to the
            // device again.
            const Affine x = m * *rotation * *mi;
            std::optional<Affine> xi = x.Inverse();
            if (!xi)
                continue;
            Rect placed =
                x.MapRect({static_cast<double>(l.Pixels.X), static_cast<double>(l.Pixels.Y),
                           static_cast<double>(sw), static_cast<double>(sh)});
            p.Turned = true;
            p.Transform = x;
            // Back undoes x and then subtracts the picture's device origin, giving a pixel inside
            // the picture itself.
            p.Back = Affine::Translate(-l.Pixels.X, -l.Pixels.Y) * *xi;
            const double sx0 = l.Pixels.X, sy0 = l.Pixels.Y;
            p.Quad[0] = x.Apply({sx0, sy0});
            p.Quad[1] = x.Apply({sx0 + sw, sy0});
            p.Quad[2] = x.Apply({sx0 + sw, sy0 + sh});
            p.Quad[3] = x.Apply({sx0, sy0 + sh});
            // One pixel of margin on each side covers pixels that bilinear filtering during
            // compositing can colour just past the exact outline.
            p.Box = clipped(placed.x - 1, placed.y - 1, placed.x + placed.width + 1,
                            placed.y + placed.height + 1);
        } else {
            p.Box = clipped(l.Pixels.X, l.Pixels.Y, l.Pixels.X + sw, l.Pixels.Y + sh);
        }
        // A placement that ends up not shown keeps no source pointer.
        if (!p.Shown())
            p.Source = nullptr;
    }
}

std::vector<PixelBox> LayeredRenderer::ChangedAreas(const Frame& frame,
                                                    const FrameGeometry& geometry) const
{
    std::vector<PixelBox> areas;
    // The last frame is reused only if this exact buffer was the last one composed (same stamp and
    // pixel address), at the same geometry and with the same layer count. A DrawnBy of 0 is never
    // accepted.
    const bool same = frame.DrawnBy != 0 && frame.DrawnBy == lastFrameStamp_
                      && frame.Pixels.data() == lastFramePixels_ && geometry == composedGeometry_
                      && shown_.size() == placements_.size();
    if (!same) {
        areas.push_back({0, 0, geometry.Width, geometry.Height});
    } else {
        for (size_t i = 0; i < placements_.size(); ++i) {
            // For a layer that changed, both where it was and where it is now are damaged, so its
            // old pixels are cleared and its new ones drawn.
            if (placements_[i].SameAs(shown_[i]))
                continue;
            if (shown_[i].Shown())
                AddArea(areas, shown_[i].Box);
            if (placements_[i].Shown())
                AddArea(areas, placements_[i].Box);
        }
    }
    return areas;
}

} // namespace zentrik::movie
