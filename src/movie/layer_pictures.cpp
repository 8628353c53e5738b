// The layers' cached pictures: a static run drawn once per size, a dynamic layer drawn when its
// content changes, each kept only as large as its ink.
#include "movie/layered_renderer_p.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zentrik::movie {

namespace {

struct Bounds {
    int x = 0, y = 0, w = 0, h = 0;
};

// Smallest box around the pixels with any alpha.
std::optional<Bounds> InkBounds(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        int first = -1, last = -1;
        for (int x = 0; x < w; ++x) {
            if (row[x] & 0xff000000u) {
                first = x;
                break;
            }
        }
        if (first < 0)
            continue;
        for (int x = w - 1; x >= first; --x) {
            if (row[x] & 0xff000000u) {
                last = x;
                break;
            }
        }
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x1 < 0)
        return std::nullopt;
    return Bounds{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Keeps only the part of `full` that has ink; null when nothing was drawn.
cairo_surface_t* CropToInk(cairo_surface_t* full, int& x, int& y)
{
    std::optional<Bounds> b = InkBounds(full);
    if (!b) {
        cairo_surface_destroy(full);
        return nullptr;
    }
    if (b->w == cairo_image_surface_get_width(full) && b->h == cairo_image_surface_get_height(full))
        return full;
    cairo_surface_t* cropped = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b->w, b->h);
    cairo_t* cc = cairo_create(cropped);
    cairo_set_operator(cc, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cc, full, -b->x, -b->y);
    cairo_paint(cc);
    cairo_destroy(cc);
    cairo_surface_destroy(full);
    x += b->x;
    y += b->y;
    return cropped;
}

} // namespace

void LayeredRenderer::RenderStatic(Layer& layer, const FrameGeometry& geometry)
{
    layer.Pixels.Reset();
    layer.Picture = ++pictures_;
    layer.Valid = true;
    std::string svg =
        BuildStateDocument(*movie_, layer.Nodes, MovieState{}, *this, {false, &resources_});
    std::unique_ptr<SvgHandle> h = SvgHandle::Create(svg);
    if (!h)
        return;
    cairo_surface_t* full =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, geometry.Width, geometry.Height);
    cairo_t* cr = cairo_create(full);
    Affine m = StageToDevice(*movie_, geometry);
    ClipToStage(cr, *movie_, m);
    cairo_matrix_t cm = ToCairo(m);
    cairo_transform(cr, &cm);
    h->Render(cr, "", movie_->Stage);
    cairo_destroy(cr);
    int x = 0, y = 0;
    layer.Pixels.Cairo = CropToInk(full, x, y);
    layer.Pixels.X = x;
    layer.Pixels.Y = y;
}

void LayeredRenderer::RenderDynamic(Layer& layer, const FrameGeometry& geometry,
                                    const MovieState& state)
{
    layer.Pixels.Reset();
    layer.Picture = ++pictures_;
    layer.Valid = true;
    if (std::optional<Affine> toDevice = PlainTextToDevice(layer, geometry)) {
        auto v = state.Variables.find(layer.Binding->Variable);
        const std::string& value = v == state.Variables.end() ? layer.Binding->Initial : v->second;
        if (auto ready = layer.Prepared.find(value); ready != layer.Prepared.end()) {
            Surface& picture = *ready->second;
            layer.Pixels.Cairo = std::exchange(picture.Cairo, nullptr);
            layer.Pixels.X = picture.X;
            layer.Pixels.Y = picture.Y;
            layer.PreparedBytes -= SurfaceBytes(layer.Pixels.Cairo);
            layer.Prepared.erase(ready);
            return;
        }
        DrawPlainText(layer, value, *toDevice, layer.Pixels);
        return;
    }
    std::string svg = BuildStateDocument(*movie_, {layer.Node}, state, *this, {false, &resources_});
    std::unique_ptr<SvgHandle> h = SvgHandle::Create(svg);
    if (!h)
        return;
    Affine m = StageToDevice(*movie_, geometry);
    std::optional<Rect> ink = h->InkRect("", movie_->Stage);
    if (!ink || ink->empty())
        return;
    Rect dev = m.MapRect(*ink);
    // librsvg measures text unscaled; drawn under a stretched transform it can come out wider.
    // Draw with room to spare and keep what has ink.
    const double margin = 4 + std::min(dev.width, dev.height);
    // Keep surfaces bounded: a part far off stage cannot turn into view by any rotation we allow.
    const double band = std::max(geometry.Width, geometry.Height);
    double x0 = std::max(std::floor(dev.x - margin), -band);
    double y0 = std::max(std::floor(dev.y - margin), -band);
    double x1 = std::min(std::ceil(dev.x + dev.width + margin), geometry.Width + band);
    double y1 = std::min(std::ceil(dev.y + dev.height + margin), geometry.Height + band);
    if (layer.Binding) {
        // How much wider a stretched text comes out grows with the stretch and the text's
        // length; a changing text may use the whole width of the stage, as it would when the
        // whole document is drawn.
        x0 = std::min(x0, 0.0);
        x1 = std::max(x1, static_cast<double>(geometry.Width));
    }
    if (x1 <= x0 || y1 <= y0)
        return;
    int w = static_cast<int>(x1 - x0), hgt = static_cast<int>(y1 - y0);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, hgt);
    cairo_t* cr = cairo_create(s);
    cairo_translate(cr, -x0, -y0);
    cairo_matrix_t cm = ToCairo(m);
    cairo_transform(cr, &cm);
    h->Render(cr, "", movie_->Stage);
    cairo_destroy(cr);
    int x = static_cast<int>(x0), y = static_cast<int>(y0);
    layer.Pixels.Cairo = CropToInk(s, x, y);
    layer.Pixels.X = x;
    layer.Pixels.Y = y;
}

} // namespace zentrik::movie
