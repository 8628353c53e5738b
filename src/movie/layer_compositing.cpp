// Compositing: the layers' pictures onto the frame with pixman, only in the areas that changed;
// a turned layer in bands of rows that follow its outline.
#include "movie/layered_renderer_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace zentrik::movie {

namespace {

void ClearRows(Frame& frame, const PixelBox& b)
{
    if (b.Empty())
        return;
    const size_t stride = static_cast<size_t>(frame.Stride);
    for (int y = b.Y0; y < b.Y1; ++y)
        std::memset(frame.Pixels.data() + stride * y + static_cast<size_t>(b.X0) * 4, 0,
                    static_cast<size_t>(b.X1 - b.X0) * 4);
}

// Composites the turned picture `source` over `dst` inside `box`; `back` takes a device pixel to
// the picture's pixel, `quad` holds the picture's corners on the device.
void CompositeTurned(pixman_image_t* source, const Affine& back, const Point (&quad)[4],
                     const PixelBox& box, pixman_image_t* dst)
{
    pixman_f_transform ft;
    pixman_f_transform_init_identity(&ft);
    ft.m[0][0] = back.a;
    ft.m[0][1] = back.c;
    ft.m[0][2] = back.e;
    ft.m[1][0] = back.b;
    ft.m[1][1] = back.d;
    ft.m[1][2] = back.f;
    pixman_transform_t t;
    if (!pixman_transform_from_pixman_f_transform(&t, &ft))
        return;
    pixman_image_set_transform(source, &t);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_NONE);
    // A turned hand is thin and its box mostly empty: composite it in bands of rows,
    // each only as wide as the turned rectangle is in that band.
    constexpr int kBand = 16;
    for (int y0 = box.Y0; y0 < box.Y1; y0 += kBand) {
        const int y1 = std::min(box.Y1, y0 + kBand);
        double lo = 1e300, hi = -1e300;
        for (int k = 0; k < 4; ++k) {
            const Point& a = quad[k];
            const Point& b = quad[(k + 1) % 4];
            // The part of edge a-b inside the band [y0 - 1, y1 + 1].
            double ta = 0, tb = 1;
            const double dy = b.y - a.y;
            if (std::fabs(dy) < 1e-12) {
                if (a.y < y0 - 1 || a.y > y1 + 1)
                    continue;
            } else {
                double t0 = (y0 - 1 - a.y) / dy, t1 = (y1 + 1 - a.y) / dy;
                if (t0 > t1)
                    std::swap(t0, t1);
                ta = std::max(ta, t0);
                tb = std::min(tb, t1);
                if (ta > tb)
                    continue;
            }
            for (double t : {ta, tb}) {
                const double ex = a.x + (b.x - a.x) * t;
                lo = std::min(lo, ex);
                hi = std::max(hi, ex);
            }
        }
        if (lo > hi)
            continue;
        const int bx0 = std::max(box.X0, static_cast<int>(std::floor(lo)) - 1);
        const int bx1 = std::min(box.X1, static_cast<int>(std::ceil(hi)) + 1);
        if (bx1 <= bx0)
            continue;
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, dst, bx0, y0, 0, 0, bx0, y0,
                                 bx1 - bx0, y1 - y0);
    }
    pixman_image_set_transform(source, nullptr);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

} // namespace

void LayeredRenderer::Compose(Frame& frame, const FrameGeometry& geometry, const MovieState& state,
                              const Affine& m)
{
    PlaceLayers(geometry, state, m);
    const std::vector<PixelBox> areas = ChangedAreas(frame, geometry);

    // Straight pixman: cairo's per-paint set-up costs more than a small layer's pixels.
    const PixmanImage dst(pixman_image_create_bits(PIXMAN_a8r8g8b8, geometry.Width, geometry.Height,
                                                   reinterpret_cast<uint32_t*>(frame.Pixels.data()),
                                                   frame.Stride));
    for (const PixelBox& area : areas) {
        // The lowest layer replaces what the area held: copied in, the rest of the area cleared.
        bool first = true;
        for (const Placement& p : placements_) {
            if (!p.Shown())
                continue;
            const PixelBox box = Intersect(p.Box, area);
            if (box.Empty())
                continue;
            if (p.Turned) {
                if (first)
                    ClearRows(frame, area);
                first = false;
                CompositeTurned(p.Source, p.Back, p.Quad, box, dst.get());
                continue;
            }
            const Layer& l = *layers_[static_cast<size_t>(&p - placements_.data())];
            if (first) {
                ClearRows(frame, {area.X0, area.Y0, area.X1, box.Y0});
                ClearRows(frame, {area.X0, box.Y0, box.X0, box.Y1});
                ClearRows(frame, {box.X1, box.Y0, area.X1, box.Y1});
                ClearRows(frame, {area.X0, box.Y1, area.X1, area.Y1});
            }
            pixman_image_composite32(first ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, p.Source, nullptr,
                                     dst.get(), box.X0 - l.Pixels.X, box.Y0 - l.Pixels.Y, 0, 0,
                                     box.X0, box.Y0, box.X1 - box.X0, box.Y1 - box.Y0);
            first = false;
        }
        if (first)
            ClearRows(frame, area);
    }

    shown_ = placements_;
    composedGeometry_ = geometry;
    frame.DrawnBy = lastFrameStamp_ = ++frameStamps_;
    lastFramePixels_ = frame.Pixels.data();
    frame.Changed.clear();
    for (const PixelBox& a : areas)
        frame.Changed.push_back({a.X0, a.Y0, a.X1 - a.X0, a.Y1 - a.Y0});
}

} // namespace zentrik::movie
