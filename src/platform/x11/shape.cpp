// The bounding shape: without a compositing manager an ARGB window cannot blend with the
// desktop, so its see-through pixels are cut away instead.
#include "desktop.h"
#include "x11_link.h"

#include <QImage>
#include <QWindow>
#include <xcb/shape.h>

#include <vector>

namespace zentrik::x11 {

using namespace detail;

bool SetBoundingShape(QWindow* window, const QRegion& region)
{
    xcb_connection_t* c = Connection();
    xcb_window_t w = NativeWindow(window);
    if (!c || !w)
        return false;
    const qreal ratio = window->devicePixelRatio();
    std::vector<xcb_rectangle_t> rects;
    rects.reserve(region.rectCount());
    for (const QRect& r : region) {
        QRect d = ratio == 1.0
                      ? r
                      : QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio)
                            .toAlignedRect();
        rects.push_back({static_cast<int16_t>(d.x()), static_cast<int16_t>(d.y()),
                         static_cast<uint16_t>(d.width()), static_cast<uint16_t>(d.height())});
    }
    // QRegion keeps its rectangles y-x banded, which lets the server skip sorting them; scaled
    // rectangles may overlap, so those go unsorted.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         ratio == 1.0 ? XCB_CLIP_ORDERING_YX_BANDED : XCB_CLIP_ORDERING_UNSORTED, w,
                         0, 0, static_cast<uint32_t>(rects.size()), rects.data());
    xcb_flush(c);
    return true;
}

bool ClearBoundingShape(QWindow* window)
{
    xcb_connection_t* c = Connection();
    xcb_window_t w = NativeWindow(window);
    if (!c || !w)
        return false;
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, w, 0, 0, XCB_PIXMAP_NONE);
    xcb_flush(c);
    return true;
}

namespace {

constexpr QRgb kLime = 0xff00ff00;

// A pixel stays when it is opaque enough and not the colour key. In premultiplied data a lime
// pixel of any alpha reads (a, 0, a, 0).
inline bool Visible(QRgb p, int threshold, bool premultiplied)
{
    const int a = qAlpha(p);
    if (a <= threshold)
        return false;
    if (premultiplied)
        return !(qRed(p) == 0 && qBlue(p) == 0 && qGreen(p) == a);
    return (p | 0xff000000u) != kLime;
}

} // namespace

QRegion OpaqueRegion(const QImage& argb, int alphaThreshold)
{
    if (argb.isNull())
        return {};
    QImage image = argb;
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    if (!premultiplied && image.format() != QImage::Format_ARGB32
        && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();

    // Runs of visible pixels per row; a row whose runs equal the previous row's only makes that
    // band taller, which keeps the rectangles y-x banded as QRegion::setRects demands.
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> previous, current;
    size_t bandStart = 0;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        current.clear();
        int x = 0;
        while (x < width) {
            while (x < width && !Visible(line[x], alphaThreshold, premultiplied))
                ++x;
            if (x == width)
                break;
            int start = x;
            while (x < width && Visible(line[x], alphaThreshold, premultiplied))
                ++x;
            current.emplace_back(start, x - start);
        }
        if (y > 0 && current == previous) {
            for (size_t i = bandStart; i < rects.size(); ++i)
                rects[i].setBottom(y);
            continue;
        }
        bandStart = rects.size();
        for (auto [start, length] : current)
            rects.emplace_back(start, y, length, 1);
        std::swap(previous, current);
    }
    QRegion region;
    if (!rects.empty())
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    return region;
}

} // namespace zentrik::x11
