// Draws a movie as a stack of cached layers: runs of elements nobody changes are drawn once per
// size; each element the host or an animation changes is drawn into its own surface, redrawn
// only when its content changes, and turned and shown or hidden while compositing.
#pragma once

#include "movie/affine.h"
#include "movie/movie_document.h"
#include "movie/movie_state.h"
#include "movie/plain_text.h"
#include "movie/player.h"
#include "movie/state_document.h"
#include "movie/svg_handle.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace zentrik::movie {

struct PixelBox;

struct FrameGeometry {
    int Width = 0;
    int Height = 0;
    double DevicePixelRatio = 1;
    int ScaleMode = 0;
    bool operator==(const FrameGeometry&) const = default;
};

// Stage units to device pixels for the scale mode: 0 show all (uniform, letterboxed, centred),
// 1 no border (uniform, cropped, centred), 2 exact fit (stretched), 3 no scale (the movie's
// declared width and height in device-independent pixels, centred).
Affine StageToDevice(const MovieDocument& movie, const FrameGeometry& geometry);

// Draws the whole document with the state written into it, in one librsvg pass; references
// resolve inside `baseFolder`.
void RenderWholeDocument(const MovieDocument& movie, const std::string& baseFolder,
                         const MovieState& state, const FrameGeometry& geometry, Frame& frame);

class LayeredRenderer : public PivotSource {
public:
    LayeredRenderer();
    ~LayeredRenderer() override;

    // Resolves the movie's references to images inside `baseFolder` (see resources_p.h).
    void SetMovie(std::shared_ptr<const MovieDocument> movie, const std::string& baseFolder);
    // References that did not load, with the reason.
    const std::vector<std::string>& ResourceProblems() const { return resources_.Problems(); }
    const std::shared_ptr<const MovieDocument>& Movie() const { return movie_; }

    // Draws the frame. Into the frame it drew last (the same Frame, its pixels where they were),
    // it draws only the areas where a layer changed, moved, turned, showed or hid; the rest of
    // the frame keeps what it holds. frame.changed tells which areas were drawn.
    void Render(Frame& frame, const FrameGeometry& geometry, const MovieState& state);

    // Draws ahead the pictures of values that the plain texts bound to `variable` are about to
    // show, at the size of the last Render; a later Render that shows one of them takes the
    // picture instead of laying the text out. Replaces what was drawn ahead for the variable.
    // Bounded: at most kMaxPreparedTexts pictures and about kMaxPreparedBytes per text.
    void PrepareTexts(const FrameGeometry& geometry, const std::string& variable,
                      const std::vector<std::string>& values);
    static constexpr size_t kMaxPreparedTexts = 60;
    static constexpr size_t kMaxPreparedBytes = 256 * 1024;

    // The command element under device pixel (x, y) of the last render.
    std::optional<CommandTarget> Hit(double x, double y, const MovieState& state);
    // Every command element a click could reach, in paint order, with the box it covers in the
    // last render's device pixels (turned with the host's rotations, cut to the stage and the
    // frame). The same elements and places Hit finds, for hosts that list the buttons.
    struct PlacedCommand {
        CommandTarget Target;
        Rect Box;
    };
    std::vector<PlacedCommand> Commands(const MovieState& state);

    Point PivotOf(pugi::xml_node element) override;

    // For tests and benchmarks: how many layers, how many of them dynamic.
    size_t LayerCount() const { return layers_.size(); }
    size_t DynamicLayerCount() const;

private:
    struct Surface;
    struct Layer;

    void BuildPlan(const MovieState& state);
    bool PlanMatches(const MovieState& state) const;
    void RenderStatic(Layer& layer, const FrameGeometry& geometry);
    void RenderDynamic(Layer& layer, const FrameGeometry& geometry, const MovieState& state);
    // Where a plain text's user space lands on the device; nothing when it goes through librsvg.
    std::optional<Affine> PlainTextToDevice(const Layer& layer,
                                            const FrameGeometry& geometry) const;
    void DrawPlainText(const Layer& layer, const std::string& value, const Affine& toDevice,
                       Surface& into);
    void Compose(Frame& frame, const FrameGeometry& geometry, const MovieState& state,
                 const Affine& m);
    // Where each layer lands in this frame, into placements_.
    void PlaceLayers(const FrameGeometry& geometry, const MovieState& state, const Affine& m);
    // The areas of `frame` to draw: what changed since the frame drawn last, if `frame` is that
    // frame; else all of it.
    std::vector<PixelBox> ChangedAreas(const Frame& frame, const FrameGeometry& geometry) const;
    std::string ContentKey(const Layer& layer, const MovieState& state) const;
    // Where the host's rotation of `element` moves things, in root user space.
    std::optional<Affine> HostRotation(pugi::xml_node element, const MovieState& state);
    bool Visible(pugi::xml_node element, const MovieState& state) const;
    // `element` and its ancestors below the root, innermost first; empty when any is hidden.
    std::vector<pugi::xml_node> ShownChain(pugi::xml_node element, const MovieState& state) const;
    // The element's box in root user units, as librsvg lays it out; cached per element.
    const std::optional<Rect>& LogicalRectOf(pugi::xml_node element);
    SvgHandle* BaseHandle();

    std::shared_ptr<const MovieDocument> movie_;
    ResourceSet resources_;
    std::unique_ptr<SvgHandle> baseHandle_;
    std::unique_ptr<TextPainter> textPainter_;
    bool baseHandleTried_ = false;
    std::vector<std::unique_ptr<Layer>> layers_;
    bool planned_ = false;
    std::unordered_set<std::string> planClips_;
    std::unordered_set<NodeKey> layerNodes_;
    FrameGeometry geometry_;
    std::unordered_map<NodeKey, Point> pivots_;
    std::unordered_map<NodeKey, std::optional<Rect>> logicalRects_;

    // What the last frame showed, so the next one draws only what changed in that frame.
    struct Placement;
    std::uint64_t pictures_ = 0; // numbers the layers' pictures as they are drawn
    std::vector<Placement> placements_;
    std::vector<Placement> shown_;
    FrameGeometry composedGeometry_;
    std::uint64_t frameStamps_ = 0;
    std::uint64_t lastFrameStamp_ = 0;
    const void* lastFramePixels_ = nullptr;
};

} // namespace zentrik::movie
