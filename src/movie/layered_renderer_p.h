// The layered renderer's inner parts, shared by the files that each do one of its jobs: a layer
// and its cached picture, where a layer lands in a frame, and the owners of pixman images.
#pragma once

#include "movie/layered_renderer.h"

#include <algorithm>
#include <cairo.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <pixman.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace zentrik::movie {

struct PixmanImageUnref {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
// Owns one reference to a pixman image.
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageUnref>;

inline cairo_matrix_t ToCairo(const Affine& m)
{
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}

inline void ClipToStage(cairo_t* cr, const MovieDocument& movie, const Affine& m)
{
    Rect r = m.MapRect(movie.stage);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
}

// Memory a cached picture holds.
inline size_t SurfaceBytes(cairo_surface_t* s)
{
    if (s == nullptr)
        return 0;
    return static_cast<size_t>(cairo_image_surface_get_stride(s))
           * static_cast<size_t>(cairo_image_surface_get_height(s));
}

// Device pixels [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    long long Area() const { return Empty() ? 0 : 1LL * (x1 - x0) * (y1 - y0); }
    bool operator==(const PixelBox&) const = default;
};

inline PixelBox Intersect(const PixelBox& a, const PixelBox& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// A layer's picture: device pixels from (x, y), drawn by cairo and composited by pixman.
struct LayeredRenderer::Surface {
    cairo_surface_t* surface = nullptr;
    int x = 0;
    int y = 0;
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface() { Reset(); }
    void Reset()
    {
        // The image borrows the surface's pixels: it goes first.
        image_.reset();
        if (surface)
            cairo_surface_destroy(surface);
        surface = nullptr;
    }
    // The same pixels, for compositing; made on first use.
    pixman_image_t* Image()
    {
        if (!image_ && surface) {
            cairo_surface_flush(surface);
            image_.reset(pixman_image_create_bits(
                PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface),
                cairo_image_surface_get_height(surface),
                reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
                cairo_image_surface_get_stride(surface)));
        }
        return image_.get();
    }

private:
    PixmanImage image_;
};

struct LayeredRenderer::Layer {
    bool dynamic = false;
    std::vector<pugi::xml_node> nodes; // static run: the subtrees, in paint order
    pugi::xml_node node;               // dynamic: the element
    std::string id;
    Affine parentToRoot;
    // A plain text bound to a variable: drawn with pango, not librsvg.
    std::optional<PlainText> plain;
    const TextBinding* binding = nullptr;
    Surface surface;
    std::uint64_t picture = 0; // which of the renderer's pictures `surface` holds
    bool valid = false;
    std::string contentKey;
    // Plain texts: pictures of values the text is about to show, drawn ahead.
    std::unordered_map<std::string, std::unique_ptr<Surface>> prepared;
    size_t preparedBytes = 0;
};

// Where and how a layer lands in a frame; a layer whose placement differs from the last frame's
// changes the pixels of both boxes.
struct LayeredRenderer::Placement {
    pixman_image_t* source = nullptr; // the layer's image, not owned
    std::uint64_t picture = 0;
    bool turned = false;
    Affine transform; // stage-space turn in device space (turned layers)
    Affine back;      // device pixel to the layer's pixel (turned layers)
    Point quad[4];    // the turned layer's corners in device space
    PixelBox box;     // device pixels it may touch, inside the stage
    bool Shown() const { return source != nullptr && !box.Empty(); }
    bool SameAs(const Placement& o) const
    {
        if (Shown() != o.Shown())
            return false;
        if (!Shown())
            return true;
        return picture == o.picture && box == o.box && turned == o.turned
               && (!turned || transform == o.transform);
    }
};

} // namespace zentrik::movie
