// The layered renderer's front: which movie it draws, where the stage lands on the device, a
// frame's steps in order, and the host's pivots, turns and hiding that drawing and hit testing
// both read. The other jobs live beside it: layer_plan.cpp, layer_pictures.cpp,
// layer_texts.cpp, layer_damage.cpp, layer_compositing.cpp and layer_hit_test.cpp.
#include "movie/layered_renderer.h"

#include "movie/layered_renderer_p.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <utility>

namespace zentrik::movie {

// Each axis first scales device size over stage size, and the mode then picks between them. For
// example, an 800x600 stage at 0,0 on a 1600x900 device in mode 0 gives sx 2 and sy 1.5, so both
// become 1.5. Any mode outside 0 to 3 behaves as show all.
Affine StageToDevice(const MovieDocument& movie, const FrameGeometry& geometry)
{
    const Rect& st = movie.Stage;
    double sx = geometry.Width / st.width;
    double sy = geometry.Height / st.height;
    switch (geometry.ScaleMode) {
    case 0: sx = sy = std::min(sx, sy); break;
    case 1: sx = sy = std::max(sx, sy); break;
    case 2: break;
    case 3:
        // Ignores the device size: the declared natural size in device-independent pixels, times
        // the device pixel ratio, over the stage size.
        sx = geometry.DevicePixelRatio * movie.NaturalWidth / st.width;
        sy = geometry.DevicePixelRatio * movie.NaturalHeight / st.height;
        break;
    default: sx = sy = std::min(sx, sy); break;
    }
    // Centres the scaled stage and moves the stage origin to the device origin. In the 1600x900
    // example, tx is (1600 - 1200) / 2 = 200 and ty is 0.
    double tx = (geometry.Width - st.width * sx) / 2 - st.x * sx;
    double ty = (geometry.Height - st.height * sy) / 2 - st.y * sy;
    return {sx, 0, 0, sy, tx, ty};
}

namespace {

// Sizes the frame for the geometry, marks all of it as changed and wraps its pixels in an ARGB32
// cairo surface that borrows them. Pixels must not be resized while the surface lives. The stride
// comes from cairo so that rows keep the alignment cairo needs.
cairo_surface_t* FrameSurface(Frame& frame, const FrameGeometry& geometry)
{
    frame.Width = geometry.Width;
    frame.Height = geometry.Height;
    frame.DrawnBy = 0;
    frame.Changed.assign(1, {0, 0, geometry.Width, geometry.Height});
    frame.Stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, geometry.Width);
    frame.Pixels.resize(static_cast<size_t>(frame.Stride) * static_cast<size_t>(geometry.Height));
    return cairo_image_surface_create_for_data(frame.Pixels.data(), CAIRO_FORMAT_ARGB32,
                                               geometry.Width, geometry.Height, frame.Stride);
}

} // namespace

void RenderWholeDocument(const MovieDocument& movie, const std::string& baseFolder,
                         const MovieState& state, const FrameGeometry& geometry, Frame& frame)
{
    // The throwaway renderer only answers pivot questions for BuildStateDocument; SetMovie resets
    // its caches but builds no layers.
    LayeredRenderer pivots; // only for pivots (no plan is built)
    // The no-op deleter leaves the caller's document alone when the throwaway renderer goes out of
    // scope.
    pivots.SetMovie(std::shared_ptr<const MovieDocument>(&movie, [](const MovieDocument*) {}), {});
    ResourceSet resources(movie, baseFolder);
    std::string svg = BuildStateDocument(movie, {movie.Root}, state, pivots, {true, &resources});
    cairo_surface_t* target = FrameSurface(frame, geometry);
    // Cleared first, so the frame stays transparent when the document fails to parse.
    std::memset(frame.Pixels.data(), 0, frame.Pixels.size());
    if (auto h = SvgHandle::Create(svg)) {
        cairo_t* cr = cairo_create(target);
        Affine m = StageToDevice(movie, geometry);
        // The clip is set before the transform because ClipToStage already maps the stage with m;
        // after cairo_transform, the rectangle would be mapped twice.
        ClipToStage(cr, movie, m);
        cairo_matrix_t cm = ToCairo(m);
        cairo_transform(cr, &cm);
        h->Render(cr, "", movie.Stage);
        cairo_destroy(cr);
    }
    // The surface borrowed frame.Pixels, so the drawn pixels stay in the frame after it is
    // destroyed.
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
}

LayeredRenderer::LayeredRenderer() = default;
LayeredRenderer::~LayeredRenderer() = default;

// Everything derived from the previous document goes: the plan and layers are rebuilt by the next
// Render, the base handle is parsed again on demand, and the node-keyed pivot and box caches start
// empty.
void LayeredRenderer::SetMovie(std::shared_ptr<const MovieDocument> movie,
                               const std::string& baseFolder)
{
    movie_ = std::move(movie);
    resources_ = movie_ ? ResourceSet(*movie_, baseFolder) : ResourceSet();
    baseHandle_.reset();
    baseHandleTried_ = false;
    layers_.clear();
    shown_.clear();
    planned_ = false;
    planClips_.clear();
    layerNodes_.clear();
    pivots_.clear();
    logicalRects_.clear();
}

size_t LayeredRenderer::DynamicLayerCount() const
{
    return static_cast<size_t>(
        std::count_if(layers_.begin(), layers_.end(), [](const auto& l) { return l->Dynamic; }));
}

// Parses the serialized document once. The tried flag keeps a failed parse from being repeated on
// every call, so null stays null until SetMovie.
SvgHandle* LayeredRenderer::BaseHandle()
{
    if (!baseHandleTried_ && movie_) {
        baseHandleTried_ = true;
        baseHandle_ = SvgHandle::Create(resources_.Serialize(*movie_));
    }
    return baseHandle_.get();
}

// Results are cached per node, the stage-centre fallback included. The point is in the space
// ParentToRoot maps from, which is the space HostRotation turns about.
Point LayeredRenderer::PivotOf(pugi::xml_node e)
{
    auto it = pivots_.find(KeyOf(e));
    if (it != pivots_.end())
        return it->second;
    const MovieDocument& m = *movie_;
    Point p;
    if (std::optional<Point> explicitPivot =
            ParsePoint(e.attribute(m.Zm("pivot").c_str()).as_string())) {
        p = *explicitPivot;
    } else {
        // Inkscape stores the rotation centre as an offset from the centre of the element's
        // box in root user units, with y pointing up.
        Point rootPoint{m.Stage.x + m.Stage.width / 2, m.Stage.y + m.Stage.height / 2};
        pugi::xml_attribute cx = e.attribute((m.InkscapePrefix + "transform-center-x").c_str());
        pugi::xml_attribute cy = e.attribute((m.InkscapePrefix + "transform-center-y").c_str());
        if (cx || cy) {
            SvgHandle* h = BaseHandle();
            std::optional<Rect> box;
            if (h && e.attribute("id"))
                box = h->LogicalRect(e.attribute("id").as_string(), m.Stage);
            if (box) {
                // For example, a box at 10,20 of size 40x60 with x 5 and y 3 gives (35, 47): y is
                // subtracted because the stored offset points up.
                rootPoint = {box->x + box->width / 2 + cx.as_double(0),
                             box->y + box->height / 2 - cy.as_double(0)};
            }
        }
        Affine toRoot = ParentToRoot(m, e);
        // Brings the root point back into the parent's space. A parent transform with no inverse
        // falls back to the identity.
        p = toRoot.Inverse().value_or(Affine{}).Apply(rootPoint);
    }
    pivots_[KeyOf(e)] = p;
    return p;
}

// Hidden when the host set the element's id invisible, or when any condition on the element fails
// for its variable's current value. An element without an id skips the host check.
bool LayeredRenderer::Visible(pugi::xml_node e, const MovieState& state) const
{
    const MovieDocument& m = *movie_;
    if (const char* id = e.attribute("id").as_string(nullptr)) {
        auto it = state.Clips.find(id);
        if (it != state.Clips.end() && it->second.Visible && !*it->second.Visible)
            return false;
    }
    for (const Condition& c : m.Conditions)
        if (c.Element == e && !c.Holds(state.Variable(c.Variable)))
            return false;
    return true;
}

std::optional<Affine> LayeredRenderer::HostRotation(pugi::xml_node e, const MovieState& state)
{
    const char* id = e.attribute("id").as_string(nullptr);
    if (!id)
        return std::nullopt;
    auto it = state.Clips.find(id);
    // A whole number of turns, negative ones included, moves nothing, so no rotation is returned.
    if (it == state.Clips.end() || !it->second.Rotation
        || std::fmod(*it->second.Rotation, 360.0) == 0)
        return std::nullopt;
    Affine toRoot = ParentToRoot(*movie_, e);
    std::optional<Affine> inv = toRoot.Inverse();
    if (!inv)
        return std::nullopt;
    // Conjugates the turn: root to parent space, rotate about the pivot there, then back to root.
    return toRoot * Affine::RotateAbout(*it->second.Rotation, PivotOf(e)) * *inv;
}

void LayeredRenderer::Render(Frame& frame, const FrameGeometry& geometry, const MovieState& state)
{
    frame.Width = geometry.Width;
    frame.Height = geometry.Height;
    frame.Stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, geometry.Width);
    frame.Pixels.resize(static_cast<size_t>(frame.Stride) * static_cast<size_t>(geometry.Height));
    if (!movie_ || geometry.Width <= 0 || geometry.Height <= 0) {
        std::memset(frame.Pixels.data(), 0, frame.Pixels.size());
        frame.DrawnBy = 0;
        frame.Changed.assign(1, {0, 0, geometry.Width, geometry.Height});
        return;
    }
    // The plan is rebuilt only when the state no longer fits the layers it built.
    if (!PlanMatches(state))
        BuildPlan(state);
    // A new size invalidates every layer and drops the pictures drawn ahead, since they were drawn
    // at the old size; PrepareTexts only draws at geometry_.
    if (!(geometry == geometry_)) {
        for (auto& l : layers_) {
            l->Valid = false;
            l->Prepared.clear();
            l->PreparedBytes = 0;
        }
        geometry_ = geometry;
    }
    const Affine m = StageToDevice(*movie_, geometry);
    for (auto& l : layers_) {
        if (!l->Dynamic) {
            if (!l->Valid)
                RenderStatic(*l, geometry);
            continue;
        }
        std::string key = ContentKey(*l, state);
        // Dynamic layers are redrawn only when invalid or when their content key changed. The key
        // is stored after drawing, so a redraw that follows a geometry change also records it.
        if (!l->Valid || key != l->ContentKey) {
            RenderDynamic(*l, geometry, state);
            l->ContentKey = std::move(key);
        }
    }

    Compose(frame, geometry, state, m);
}

} // namespace zentrik::movie
