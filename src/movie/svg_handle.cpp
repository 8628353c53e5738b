/*
 * Wraps librsvg: parses SVG text from memory with no base file, owns the RsvgHandle, and draws or
 * measures the whole document or one element by "#id" against a viewport. GErrors from drawing and
 * measuring are freed without being reported; only success or failure comes back.
 */
#include "movie/svg_handle.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

namespace zentrik::movie {

std::string BaseFolderFromUrl(const std::string& base)
{
    std::string rest;
    if (base.rfind("file://", 0) == 0) {
        rest = base.substr(7);
        if (rest.rfind("localhost/", 0) == 0)
            rest = rest.substr(9);
    } else {
        rest = base;
    }
    if (rest.empty() || rest[0] != '/')
        return {};
    while (rest.size() > 1 && rest.back() == '/')
        rest.pop_back();
    return rest;
}

std::unique_ptr<SvgHandle> SvgHandle::Create(std::string_view svg, std::string* error)
{
    // The stream reads svg in place and is released right after the synchronous parse, so svg only
    // has to live through this call.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
    GError* err = nullptr;
    RsvgHandle* h =
        rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &err);
    g_object_unref(stream);
    if (!h) {
        // The message is copied into the string before the GError is freed.
        if (error)
            *error = err ? err->message : "unknown librsvg error";
        if (err)
            g_error_free(err);
        return nullptr;
    }
    // Sets the resolution librsvg uses for physical units to 96 per inch.
    rsvg_handle_set_dpi(h, 96.0);
    return std::unique_ptr<SvgHandle>(new SvgHandle(h));
}

bool SvgHandle::Validate(std::string_view svg, std::string* error)
{
    return Create(svg, error) != nullptr;
}

SvgHandle::~SvgHandle()
{
    g_object_unref(handle_);
}

bool SvgHandle::Render(cairo_t* cr, const std::string& id, const Rect& viewport) const
{
    RsvgRectangle vp{viewport.x, viewport.y, viewport.width, viewport.height};
    GError* err = nullptr;
    gboolean ok = id.empty() ? rsvg_handle_render_document(handle_, cr, &vp, &err)
                             : rsvg_handle_render_layer(handle_, cr, ("#" + id).c_str(), &vp, &err);
    if (err)
        g_error_free(err);
    return ok;
}

namespace {
std::optional<Rect> Geometry(RsvgHandle* h, const std::string& id, const Rect& viewport, bool ink)
{
    RsvgRectangle vp{viewport.x, viewport.y, viewport.width, viewport.height};
    RsvgRectangle inkRect{}, logical{};
    GError* err = nullptr;
    std::string ref = "#" + id;
    // A null id measures the whole document.
    gboolean ok = rsvg_handle_get_geometry_for_layer(h, id.empty() ? nullptr : ref.c_str(), &vp,
                                                     &inkRect, &logical, &err);
    if (err)
        g_error_free(err);
    if (!ok)
        return std::nullopt;
    const RsvgRectangle& r = ink ? inkRect : logical;
    return Rect{r.x, r.y, r.width, r.height};
}
} // namespace

std::optional<Rect> SvgHandle::InkRect(const std::string& id, const Rect& viewport) const
{
    return Geometry(handle_, id, viewport, true);
}

std::optional<Rect> SvgHandle::LogicalRect(const std::string& id, const Rect& viewport) const
{
    return Geometry(handle_, id, viewport, false);
}

} // namespace zentrik::movie
