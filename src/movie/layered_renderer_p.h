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
    Rect r = m.MapRect(movie.Stage);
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
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
    long long Area() const { return Empty() ? 0 : 1LL * (X1 - X0) * (Y1 - Y0); }
    bool operator==(const PixelBox&) const = default;
};

inline PixelBox Intersect(const PixelBox& a, const PixelBox& b)
{
    return {std::max(a.X0, b.X0), std::max(a.Y0, b.Y0), std::min(a.X1, b.X1), std::min(a.Y1, b.Y1)};
}

// A layer's picture: device pixels from (x, y), drawn by cairo and composited by pixman.
struct LayeredRenderer::Surface {
    cairo_surface_t* Cairo = nullptr;
    int X = 0;
    int Y = 0;
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface() { Reset(); }
    void Reset()
    {
        // The image borrows the surface's pixels: it goes first.
        image_.reset();
        if (Cairo)
            cairo_surface_destroy(Cairo);
        Cairo = nullptr;
    }
    // The same pixels, for compositing; made on first use.
    pixman_image_t* Image()
    {
        if (!image_ && Cairo) {
            cairo_surface_flush(Cairo);
            image_.reset(pixman_image_create_bits(
                PIXMAN_a8r8g8b8, cairo_image_surface_get_width(Cairo),
                cairo_image_surface_get_height(Cairo),
                reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(Cairo)),
                cairo_image_surface_get_stride(Cairo)));
        }
        return image_.get();
    }

private:
    PixmanImage image_;
};

struct LayeredRenderer::Layer {
    bool Dynamic = false;
    std::vector<pugi::xml_node> Nodes; // static run: the subtrees, in paint order
    pugi::xml_node Node;               // dynamic: the element
    std::string Id;
    Affine ParentToRoot;
    // A plain text bound to a variable: drawn with pango, not librsvg.
    std::optional<PlainText> Plain;
    const TextBinding* Binding = nullptr;
    Surface Pixels;
    std::uint64_t Picture = 0; // which of the renderer's pictures `Pixels` holds
    bool Valid = false;
    std::string ContentKey;
    // Plain texts: pictures of values the text is about to show, drawn ahead.
    std::unordered_map<std::string, std::unique_ptr<Surface>> Prepared;
    size_t PreparedBytes = 0;
};

// Where and how a layer lands in a frame; a layer whose placement differs from the last frame's
// changes the pixels of both boxes.
struct LayeredRenderer::Placement {
    pixman_image_t* Source = nullptr; // the layer's image, not owned
    std::uint64_t Picture = 0;
    bool Turned = false;
    Affine Transform; // stage-space turn in device space (turned layers)
    Affine Back;      // device pixel to the layer's pixel (turned layers)
    Point Quad[4];    // the turned layer's corners in device space
    PixelBox Box;     // device pixels it may touch, inside the stage
    bool Shown() const { return Source != nullptr && !Box.Empty(); }
    bool SameAs(const Placement& o) const
    {
        if (Shown() != o.Shown())
            return false;
        if (!Shown())
            return true;
        return Picture == o.Picture && Box == o.Box && Turned == o.Turned
               && (!Turned || Transform == o.Transform);
    }
};

} // namespace zentrik::movie
