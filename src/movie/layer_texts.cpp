// Plain texts bound to variables: drawn with pango instead of librsvg where the scale allows,
// and the pictures of values a text is about to show drawn ahead.
#include "movie/layered_renderer_p.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentrik::movie {

std::optional<Affine> LayeredRenderer::PlainTextToDevice(const Layer& layer,
                                                         const FrameGeometry& geometry) const
{
    if (!layer.Plain)
        return std::nullopt;
    const Affine toDevice = StageToDevice(*movie_, geometry) * layer.Plain->ToRoot;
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
    into.Cairo = textPainter_->Draw(*layer.Plain, value, toDevice, x, y);
    into.X = x;
    into.Y = y;
}

void LayeredRenderer::PrepareTexts(const FrameGeometry& geometry, const std::string& variable,
                                   const std::vector<std::string>& values)
{
    if (!movie_ || !(geometry == geometry_))
        return;
    for (auto& l : layers_) {
        if (!l->Dynamic || !l->Binding || l->Binding->Variable != variable)
            continue;
        const std::optional<Affine> toDevice = PlainTextToDevice(*l, geometry);
        if (!toDevice)
            continue;
        // The new hint replaces the old one: pictures of values no longer expected go.
        for (auto it = l->Prepared.begin(); it != l->Prepared.end();) {
            if (std::find(values.begin(), values.end(), it->first) == values.end()) {
                l->PreparedBytes -= SurfaceBytes(it->second->Cairo);
                it = l->Prepared.erase(it);
            } else {
                ++it;
            }
        }
        for (const std::string& value : values) {
            if (l->Prepared.size() >= kMaxPreparedTexts || l->PreparedBytes >= kMaxPreparedBytes)
                break;
            if (l->Prepared.count(value))
                continue;
            auto picture = std::make_unique<Surface>();
            DrawPlainText(*l, value, *toDevice, *picture);
            l->PreparedBytes += SurfaceBytes(picture->Cairo);
            l->Prepared.emplace(value, std::move(picture));
        }
    }
}

} // namespace zentrik::movie
