#include "movie/layered_renderer.h"
#include "movie/svg_text.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <pixman.h>
#include <utility>

namespace zentrik::movie {

namespace {

cairo_matrix_t ToCairo(const Affine& m)
{
    return {m.a, m.b, m.c, m.d, m.e, m.f};
}

pugi::xml_node NodeOf(NodeKey key)
{
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(key)));
}

bool IsInside(pugi::xml_node n, pugi::xml_node top)
{
    for (; n; n = n.parent())
        if (n == top)
            return true;
    return false;
}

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

size_t SurfaceBytes(cairo_surface_t* s)
{
    if (s == nullptr)
        return 0;
    return static_cast<size_t>(cairo_image_surface_get_stride(s))
           * static_cast<size_t>(cairo_image_surface_get_height(s));
}

} // namespace

struct LayeredRenderer::Surface {
    cairo_surface_t* surface = nullptr;
    pixman_image_t* image = nullptr; // the same pixels, for compositing
    int x = 0;
    int y = 0;
    Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface() { Reset(); }
    void Reset()
    {
        if (image)
            pixman_image_unref(image);
        if (surface)
            cairo_surface_destroy(surface);
        image = nullptr;
        surface = nullptr;
    }
    pixman_image_t* Image()
    {
        if (!image && surface) {
            cairo_surface_flush(surface);
            image = pixman_image_create_bits(
                PIXMAN_a8r8g8b8, cairo_image_surface_get_width(surface),
                cairo_image_surface_get_height(surface),
                reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
                cairo_image_surface_get_stride(surface));
        }
        return image;
    }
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

Affine StageToDevice(const MovieDocument& movie, const FrameGeometry& geometry)
{
    const Rect& st = movie.stage;
    double sx = geometry.width / st.width;
    double sy = geometry.height / st.height;
    switch (geometry.scaleMode) {
    case 0: sx = sy = std::min(sx, sy); break;
    case 1: sx = sy = std::max(sx, sy); break;
    case 2: break;
    case 3:
        sx = geometry.devicePixelRatio * movie.naturalWidth / st.width;
        sy = geometry.devicePixelRatio * movie.naturalHeight / st.height;
        break;
    default: sx = sy = std::min(sx, sy); break;
    }
    double tx = (geometry.width - st.width * sx) / 2 - st.x * sx;
    double ty = (geometry.height - st.height * sy) / 2 - st.y * sy;
    return {sx, 0, 0, sy, tx, ty};
}

namespace {

cairo_surface_t* FrameSurface(Frame& frame, const FrameGeometry& geometry)
{
    frame.width = geometry.width;
    frame.height = geometry.height;
    frame.drawnBy = 0;
    frame.changed.assign(1, {0, 0, geometry.width, geometry.height});
    frame.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, geometry.width);
    frame.pixels.resize(static_cast<size_t>(frame.stride) * static_cast<size_t>(geometry.height));
    return cairo_image_surface_create_for_data(frame.pixels.data(), CAIRO_FORMAT_ARGB32,
                                               geometry.width, geometry.height, frame.stride);
}

void ClipToStage(cairo_t* cr, const MovieDocument& movie, const Affine& m)
{
    Rect r = m.MapRect(movie.stage);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
}

} // namespace

void RenderWholeDocument(const MovieDocument& movie, const std::string& baseFolder,
                         const MovieState& state, const FrameGeometry& geometry, Frame& frame)
{
    LayeredRenderer pivots; // only for pivots (no plan is built)
    pivots.SetMovie(std::shared_ptr<const MovieDocument>(&movie, [](const MovieDocument*) {}), {});
    ResourceSet resources(movie, baseFolder);
    std::string svg = BuildStateDocument(movie, {movie.root}, state, pivots, {true, &resources});
    cairo_surface_t* target = FrameSurface(frame, geometry);
    std::memset(frame.pixels.data(), 0, frame.pixels.size());
    if (auto h = SvgHandle::Create(svg)) {
        cairo_t* cr = cairo_create(target);
        Affine m = StageToDevice(movie, geometry);
        ClipToStage(cr, movie, m);
        cairo_matrix_t cm = ToCairo(m);
        cairo_transform(cr, &cm);
        h->Render(cr, "", movie.stage);
        cairo_destroy(cr);
    }
    cairo_surface_flush(target);
    cairo_surface_destroy(target);
}

LayeredRenderer::LayeredRenderer() = default;
LayeredRenderer::~LayeredRenderer() = default;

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
        std::count_if(layers_.begin(), layers_.end(), [](const auto& l) { return l->dynamic; }));
}

SvgHandle* LayeredRenderer::BaseHandle()
{
    if (!baseHandleTried_ && movie_) {
        baseHandleTried_ = true;
        baseHandle_ = SvgHandle::Create(resources_.Serialize(*movie_));
    }
    return baseHandle_.get();
}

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
        Point rootPoint{m.stage.x + m.stage.width / 2, m.stage.y + m.stage.height / 2};
        pugi::xml_attribute cx = e.attribute((m.inkscapePrefix + "transform-center-x").c_str());
        pugi::xml_attribute cy = e.attribute((m.inkscapePrefix + "transform-center-y").c_str());
        if (cx || cy) {
            SvgHandle* h = BaseHandle();
            std::optional<Rect> box;
            if (h && e.attribute("id"))
                box = h->LogicalRect(e.attribute("id").as_string(), m.stage);
            if (box) {
                rootPoint = {box->x + box->width / 2 + cx.as_double(0),
                             box->y + box->height / 2 - cy.as_double(0)};
            }
        }
        Affine toRoot = ParentToRoot(m, e);
        p = toRoot.Inverse().value_or(Affine{}).Apply(rootPoint);
    }
    pivots_[KeyOf(e)] = p;
    return p;
}

bool LayeredRenderer::PlanMatches(const MovieState& state) const
{
    if (!planned_)
        return false;
    for (const auto& [id, clip] : state.clips) {
        if (!planClips_.count(id) && movie_->byId.count(id))
            return false;
    }
    return true;
}

void LayeredRenderer::BuildPlan(const MovieState& state)
{
    const MovieDocument& m = *movie_;
    layers_.clear();
    shown_.clear();
    layerNodes_.clear();
    planClips_.clear();
    planned_ = true;

    std::vector<pugi::xml_node> dynamic;
    for (const TextBinding& t : m.texts)
        dynamic.push_back(t.element);
    for (const Condition& c : m.conditions)
        dynamic.push_back(c.element);
    for (const auto& [id, clip] : state.clips) {
        auto it = m.byId.find(id);
        if (it == m.byId.end())
            continue;
        planClips_.insert(id);
        dynamic.push_back(it->second);
    }
    if (m.hoverStyled)
        for (const CommandTarget& c : m.commands)
            dynamic.push_back(c.element);

    bool fallback = false;
    std::vector<pugi::xml_node> candidates;
    for (pugi::xml_node n : dynamic)
        candidates.push_back(movie_->LayerNodeFor(n, fallback));
    // Animated elements.
    {
        pugi::xml_node n = m.root;
        while (n) {
            if (n.type() == pugi::node_element && m.animations.count(KeyOf(n)))
                candidates.push_back(movie_->LayerNodeFor(n, fallback));
            if (n.first_child()) {
                n = n.first_child();
                continue;
            }
            while (n && n != m.root && !n.next_sibling())
                n = n.parent();
            if (!n || n == m.root)
                break;
            n = n.next_sibling();
        }
    }
    if (fallback) {
        auto layer = std::make_unique<Layer>();
        layer->dynamic = true;
        layer->node = m.root;
        layers_.push_back(std::move(layer));
        layerNodes_.insert(KeyOf(m.root));
        return;
    }
    // Outermost only: an element inside another changing element is redrawn with it.
    std::unordered_set<NodeKey> all;
    for (pugi::xml_node n : candidates)
        all.insert(KeyOf(n));
    std::unordered_set<NodeKey> containsDynamic;
    for (pugi::xml_node n : candidates) {
        bool nested = false;
        for (pugi::xml_node p = n.parent(); p && p != m.root; p = p.parent())
            if (all.count(KeyOf(p)))
                nested = true;
        if (nested)
            continue;
        layerNodes_.insert(KeyOf(n));
        for (pugi::xml_node p = n.parent(); p && p != m.root; p = p.parent())
            containsDynamic.insert(KeyOf(p));
    }

    std::unique_ptr<Layer> run;
    auto flush = [&] {
        if (run && !run->nodes.empty())
            layers_.push_back(std::move(run));
        run.reset();
    };
    // Iterative walk in paint order; nesting is bounded by the loader's depth limit.
    struct Frame {
        pugi::xml_node parent;
        pugi::xml_node next;
    };
    std::vector<Frame> stack{{m.root, m.root.first_child()}};
    while (!stack.empty()) {
        pugi::xml_node child = stack.back().next;
        if (!child) {
            stack.pop_back();
            continue;
        }
        stack.back().next = child.next_sibling();
        if (child.type() != pugi::node_element || !m.IsRendered(child))
            continue;
        if (layerNodes_.count(KeyOf(child))) {
            flush();
            auto layer = std::make_unique<Layer>();
            layer->dynamic = true;
            layer->node = child;
            layer->id = child.attribute("id").as_string();
            layer->parentToRoot = ParentToRoot(m, child);
            for (const TextBinding& t : m.texts) {
                if (t.element == child && t.carrier == child) {
                    layer->binding = &t;
                    layer->plain = AnalysePlainText(m, child);
                }
            }
            layers_.push_back(std::move(layer));
        } else if (containsDynamic.count(KeyOf(child))) {
            stack.push_back({child, child.first_child()});
        } else {
            if (!run)
                run = std::make_unique<Layer>();
            run->nodes.push_back(child);
        }
    }
    flush();
}

std::string LayeredRenderer::ContentKey(const Layer& layer, const MovieState& state) const
{
    const MovieDocument& m = *movie_;
    std::string key;
    const pugi::xml_node top = layer.node;
    for (const TextBinding& t : m.texts) {
        if (!IsInside(t.carrier, top))
            continue;
        auto v = state.variables.find(t.variable);
        key += v == state.variables.end() ? std::string("\x01") : v->second;
        key += '\x02';
    }
    for (const Condition& c : m.conditions) {
        if (c.element != top && IsInside(c.element, top))
            key += c.Holds(state.Variable(c.variable)) ? '1' : '0';
    }
    for (const auto& [id, clip] : state.clips) {
        auto it = m.byId.find(id);
        if (it == m.byId.end() || it->second == top || !IsInside(it->second, top))
            continue;
        key += id + '\x03' + std::to_string(clip.rotation.value_or(0))
               + (clip.visible.value_or(true) ? "v" : "h");
    }
    for (const auto& [target, anims] : m.animations) {
        if (!IsInside(NodeOf(target), top))
            continue;
        for (const Animation& a : anims) {
            key += '\x05';
            if (std::optional<std::vector<double>> v = a.ValueAt(state.time))
                for (double d : *v)
                    key += std::to_string(d) + ',';
        }
    }
    if (!state.hoverId.empty()) {
        auto it = m.byId.find(state.hoverId);
        if (it != m.byId.end() && IsInside(it->second, top))
            key += "\x04hover:" + state.hoverId;
    }
    return key;
}

namespace {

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
    layer.surface.Reset();
    layer.picture = ++pictures_;
    layer.valid = true;
    std::string svg =
        BuildStateDocument(*movie_, layer.nodes, MovieState{}, *this, {false, &resources_});
    std::unique_ptr<SvgHandle> h = SvgHandle::Create(svg);
    if (!h)
        return;
    cairo_surface_t* full =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, geometry.width, geometry.height);
    cairo_t* cr = cairo_create(full);
    Affine m = StageToDevice(*movie_, geometry);
    ClipToStage(cr, *movie_, m);
    cairo_matrix_t cm = ToCairo(m);
    cairo_transform(cr, &cm);
    h->Render(cr, "", movie_->stage);
    cairo_destroy(cr);
    int x = 0, y = 0;
    layer.surface.surface = CropToInk(full, x, y);
    layer.surface.x = x;
    layer.surface.y = y;
}

std::optional<Affine> LayeredRenderer::PlainTextToDevice(const Layer& layer,
                                                         const FrameGeometry& geometry) const
{
    if (!layer.plain)
        return std::nullopt;
    const Affine toDevice = StageToDevice(*movie_, geometry) * layer.plain->toRoot;
    // Under a stretched transform librsvg spaces the glyphs its own way; only a uniform scale
    // takes the short road.
    if (toDevice.b != 0 || toDevice.c != 0
        || std::fabs(toDevice.a - toDevice.d) > 1e-9 * std::fabs(toDevice.a))
        return std::nullopt;
    return toDevice;
}

void LayeredRenderer::DrawPlainText(const Layer& layer, const std::string& value,
                                    const Affine& toDevice, Surface& into)
{
    if (!textPainter_)
        textPainter_ = std::make_unique<TextPainter>();
    int x = 0, y = 0;
    into.surface = textPainter_->Draw(*layer.plain, value, toDevice, x, y);
    into.x = x;
    into.y = y;
}

void LayeredRenderer::RenderDynamic(Layer& layer, const FrameGeometry& geometry,
                                    const MovieState& state)
{
    layer.surface.Reset();
    layer.picture = ++pictures_;
    layer.valid = true;
    if (std::optional<Affine> toDevice = PlainTextToDevice(layer, geometry)) {
        auto v = state.variables.find(layer.binding->variable);
        const std::string& value = v == state.variables.end() ? layer.binding->initial : v->second;
        if (auto ready = layer.prepared.find(value); ready != layer.prepared.end()) {
            Surface& picture = *ready->second;
            layer.surface.surface = std::exchange(picture.surface, nullptr);
            layer.surface.x = picture.x;
            layer.surface.y = picture.y;
            layer.preparedBytes -= SurfaceBytes(layer.surface.surface);
            layer.prepared.erase(ready);
            return;
        }
        DrawPlainText(layer, value, *toDevice, layer.surface);
        return;
    }
    std::string svg = BuildStateDocument(*movie_, {layer.node}, state, *this, {false, &resources_});
    std::unique_ptr<SvgHandle> h = SvgHandle::Create(svg);
    if (!h)
        return;
    Affine m = StageToDevice(*movie_, geometry);
    std::optional<Rect> ink = h->InkRect("", movie_->stage);
    if (!ink || ink->empty())
        return;
    Rect dev = m.MapRect(*ink);
    // librsvg measures text unscaled; drawn under a stretched transform it can come out wider.
    // Draw with room to spare and keep what has ink.
    const double margin = 4 + std::min(dev.width, dev.height);
    // Keep surfaces bounded: a part far off stage cannot turn into view by any rotation we allow.
    const double band = std::max(geometry.width, geometry.height);
    double x0 = std::max(std::floor(dev.x - margin), -band);
    double y0 = std::max(std::floor(dev.y - margin), -band);
    double x1 = std::min(std::ceil(dev.x + dev.width + margin), geometry.width + band);
    double y1 = std::min(std::ceil(dev.y + dev.height + margin), geometry.height + band);
    if (layer.binding) {
        // How much wider a stretched text comes out grows with the stretch and the text's
        // length; a changing text may use the whole width of the stage, as it would when the
        // whole document is drawn.
        x0 = std::min(x0, 0.0);
        x1 = std::max(x1, static_cast<double>(geometry.width));
    }
    if (x1 <= x0 || y1 <= y0)
        return;
    int w = static_cast<int>(x1 - x0), hgt = static_cast<int>(y1 - y0);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, hgt);
    cairo_t* cr = cairo_create(s);
    cairo_translate(cr, -x0, -y0);
    cairo_matrix_t cm = ToCairo(m);
    cairo_transform(cr, &cm);
    h->Render(cr, "", movie_->stage);
    cairo_destroy(cr);
    int x = static_cast<int>(x0), y = static_cast<int>(y0);
    layer.surface.surface = CropToInk(s, x, y);
    layer.surface.x = x;
    layer.surface.y = y;
}

void LayeredRenderer::PrepareTexts(const FrameGeometry& geometry, const std::string& variable,
                                   const std::vector<std::string>& values)
{
    if (!movie_ || !(geometry == geometry_))
        return;
    for (auto& l : layers_) {
        if (!l->dynamic || !l->binding || l->binding->variable != variable)
            continue;
        const std::optional<Affine> toDevice = PlainTextToDevice(*l, geometry);
        if (!toDevice)
            continue;
        // The new hint replaces the old one: pictures of values no longer expected go.
        for (auto it = l->prepared.begin(); it != l->prepared.end();) {
            if (std::find(values.begin(), values.end(), it->first) == values.end()) {
                l->preparedBytes -= SurfaceBytes(it->second->surface);
                it = l->prepared.erase(it);
            } else {
                ++it;
            }
        }
        for (const std::string& value : values) {
            if (l->prepared.size() >= kMaxPreparedTexts || l->preparedBytes >= kMaxPreparedBytes)
                break;
            if (l->prepared.count(value))
                continue;
            auto picture = std::make_unique<Surface>();
            DrawPlainText(*l, value, *toDevice, *picture);
            l->preparedBytes += SurfaceBytes(picture->surface);
            l->prepared.emplace(value, std::move(picture));
        }
    }
}

bool LayeredRenderer::Visible(pugi::xml_node e, const MovieState& state) const
{
    const MovieDocument& m = *movie_;
    if (const char* id = e.attribute("id").as_string(nullptr)) {
        auto it = state.clips.find(id);
        if (it != state.clips.end() && it->second.visible && !*it->second.visible)
            return false;
    }
    for (const Condition& c : m.conditions)
        if (c.element == e && !c.Holds(state.Variable(c.variable)))
            return false;
    return true;
}

std::optional<Affine> LayeredRenderer::HostRotation(pugi::xml_node e, const MovieState& state)
{
    const char* id = e.attribute("id").as_string(nullptr);
    if (!id)
        return std::nullopt;
    auto it = state.clips.find(id);
    if (it == state.clips.end() || !it->second.rotation
        || std::fmod(*it->second.rotation, 360.0) == 0)
        return std::nullopt;
    Affine toRoot = ParentToRoot(*movie_, e);
    std::optional<Affine> inv = toRoot.Inverse();
    if (!inv)
        return std::nullopt;
    return toRoot * Affine::RotateAbout(*it->second.rotation, PivotOf(e)) * *inv;
}

void LayeredRenderer::Render(Frame& frame, const FrameGeometry& geometry, const MovieState& state)
{
    frame.width = geometry.width;
    frame.height = geometry.height;
    frame.stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, geometry.width);
    frame.pixels.resize(static_cast<size_t>(frame.stride) * static_cast<size_t>(geometry.height));
    if (!movie_ || geometry.width <= 0 || geometry.height <= 0) {
        std::memset(frame.pixels.data(), 0, frame.pixels.size());
        frame.drawnBy = 0;
        frame.changed.assign(1, {0, 0, geometry.width, geometry.height});
        return;
    }
    if (!PlanMatches(state))
        BuildPlan(state);
    if (!(geometry == geometry_)) {
        for (auto& l : layers_) {
            l->valid = false;
            l->prepared.clear();
            l->preparedBytes = 0;
        }
        geometry_ = geometry;
    }
    const Affine m = StageToDevice(*movie_, geometry);
    for (auto& l : layers_) {
        if (!l->dynamic) {
            if (!l->valid)
                RenderStatic(*l, geometry);
            continue;
        }
        std::string key = ContentKey(*l, state);
        if (!l->valid || key != l->contentKey) {
            RenderDynamic(*l, geometry, state);
            l->contentKey = std::move(key);
        }
    }

    Compose(frame, geometry, state, m);
}

namespace {

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    long long Area() const { return Empty() ? 0 : 1LL * (x1 - x0) * (y1 - y0); }
    bool operator==(const Box&) const = default;
};

Box Intersect(const Box& a, const Box& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Box Bound(const Box& a, const Box& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Adds `box` to a set of disjoint areas; areas that overlap or touch it become one box around
// them all (a few extra pixels drawn cost less than many small ones).
void AddArea(std::vector<Box>& areas, Box box)
{
    if (box.Empty())
        return;
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = areas.begin(); it != areas.end(); ++it) {
            const Box grown{it->x0 - 1, it->y0 - 1, it->x1 + 1, it->y1 + 1};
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

void ClearRows(Frame& frame, const Box& b)
{
    if (b.Empty())
        return;
    const size_t stride = static_cast<size_t>(frame.stride);
    for (int y = b.y0; y < b.y1; ++y)
        std::memset(frame.pixels.data() + stride * y + static_cast<size_t>(b.x0) * 4, 0,
                    static_cast<size_t>(b.x1 - b.x0) * 4);
}

} // namespace

// Where and how a layer lands in a frame; a layer whose placement differs from the last frame's
// changes the pixels of both boxes.
struct LayeredRenderer::Placement {
    pixman_image_t* source = nullptr;
    std::uint64_t picture = 0;
    bool turned = false;
    Affine transform; // stage-space turn in device space (turned layers)
    Affine back;      // device pixel to the layer's pixel (turned layers)
    Point quad[4];    // the turned layer's corners in device space
    Box box;          // device pixels it may touch, inside the stage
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

void LayeredRenderer::Compose(Frame& frame, const FrameGeometry& geometry, const MovieState& state,
                              const Affine& m)
{
    // Only the stage shows (turned clips could otherwise reach beyond it).
    const Rect stageRect = m.MapRect(movie_->stage);
    const Box stage{
        std::max(0, static_cast<int>(std::floor(stageRect.x + 1e-6))),
        std::max(0, static_cast<int>(std::floor(stageRect.y + 1e-6))),
        std::min(geometry.width, static_cast<int>(std::ceil(stageRect.x + stageRect.width - 1e-6))),
        std::min(geometry.height,
                 static_cast<int>(std::ceil(stageRect.y + stageRect.height - 1e-6)))};
    auto clipped = [&](double x0, double y0, double x1, double y1) {
        return Intersect(stage, {static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)),
                                 static_cast<int>(std::ceil(x1)), static_cast<int>(std::ceil(y1))});
    };

    // Where each layer goes in this frame.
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

    // What changed since the frame drawn last, if this is that frame; else all of it.
    std::vector<Box> areas;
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

    // Straight pixman: cairo's per-paint set-up costs more than a small layer's pixels.
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, geometry.width, geometry.height,
                                 reinterpret_cast<uint32_t*>(frame.pixels.data()), frame.stride);
    for (const Box& area : areas) {
        // The lowest layer replaces what the area held: copied in, the rest of the area cleared.
        bool first = true;
        for (const Placement& p : placements_) {
            if (!p.Shown())
                continue;
            const Box box = Intersect(p.box, area);
            if (box.Empty())
                continue;
            if (p.turned) {
                if (first)
                    ClearRows(frame, area);
                first = false;
                pixman_f_transform ft;
                pixman_f_transform_init_identity(&ft);
                ft.m[0][0] = p.back.a;
                ft.m[0][1] = p.back.c;
                ft.m[0][2] = p.back.e;
                ft.m[1][0] = p.back.b;
                ft.m[1][1] = p.back.d;
                ft.m[1][2] = p.back.f;
                pixman_transform_t t;
                if (!pixman_transform_from_pixman_f_transform(&t, &ft))
                    continue;
                pixman_image_set_transform(p.source, &t);
                pixman_image_set_filter(p.source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
                pixman_image_set_repeat(p.source, PIXMAN_REPEAT_NONE);
                // A turned hand is thin and its box mostly empty: composite it in bands of rows,
                // each only as wide as the turned rectangle is in that band.
                constexpr int kBand = 16;
                for (int y0 = box.y0; y0 < box.y1; y0 += kBand) {
                    const int y1 = std::min(box.y1, y0 + kBand);
                    double lo = 1e300, hi = -1e300;
                    for (int k = 0; k < 4; ++k) {
                        const Point& a = p.quad[k];
                        const Point& b = p.quad[(k + 1) % 4];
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
                    const int bx0 = std::max(box.x0, static_cast<int>(std::floor(lo)) - 1);
                    const int bx1 = std::min(box.x1, static_cast<int>(std::ceil(hi)) + 1);
                    if (bx1 <= bx0)
                        continue;
                    pixman_image_composite32(PIXMAN_OP_OVER, p.source, nullptr, dst, bx0, y0, 0, 0,
                                             bx0, y0, bx1 - bx0, y1 - y0);
                }
                pixman_image_set_transform(p.source, nullptr);
                pixman_image_set_filter(p.source, PIXMAN_FILTER_NEAREST, nullptr, 0);
                continue;
            }
            const Layer& l = *layers_[static_cast<size_t>(&p - placements_.data())];
            if (first) {
                ClearRows(frame, {area.x0, area.y0, area.x1, box.y0});
                ClearRows(frame, {area.x0, box.y0, box.x0, box.y1});
                ClearRows(frame, {box.x1, box.y0, area.x1, box.y1});
                ClearRows(frame, {area.x0, box.y1, area.x1, area.y1});
            }
            pixman_image_composite32(first ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, p.source, nullptr, dst,
                                     box.x0 - l.surface.x, box.y0 - l.surface.y, 0, 0, box.x0,
                                     box.y0, box.x1 - box.x0, box.y1 - box.y0);
            first = false;
        }
        if (first)
            ClearRows(frame, area);
    }
    pixman_image_unref(dst);

    shown_ = placements_;
    composedGeometry_ = geometry;
    frame.drawnBy = lastFrameStamp_ = ++frameStamps_;
    lastFramePixels_ = frame.pixels.data();
    frame.changed.clear();
    for (const Box& a : areas)
        frame.changed.push_back({a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0});
}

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
