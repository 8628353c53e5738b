// Pixels straight into a window: one PutImage request per band of rows, nothing to wait for.
#include "desktop.h"
#include "x11_link.h"

#include <QImage>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zentrik::x11 {

using namespace detail;

namespace {

constexpr uint8_t kArgbDepth = 32;
constexpr uint32_t kPutImageHeaderBytes = 24;

// The server takes 32-bit pixels as the machine lays out QImage's ARGB32 words.
bool ServerTakesOurPixels(xcb_connection_t* c)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const bool lsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (lsb != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN))
        return false;
    xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup);
    for (; it.rem; xcb_format_next(&it))
        if (it.data->depth == kArgbDepth)
            return it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
    return false;
}

} // namespace

struct DirectPainter::Impl {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    bool usable = false;
    std::vector<uint8_t> gathered; // the rows of a part, side by side

    void Release()
    {
        if (gc != 0 && connection != nullptr && connection == Connection())
            xcb_free_gc(connection, gc);
        gc = 0;
        window = 0;
        usable = false;
    }

    // Looks at a window once: its depth (one round trip) and a graphics context for it.
    void Adopt(xcb_connection_t* c, xcb_window_t w)
    {
        Release();
        connection = c;
        window = w;
        if (!ServerTakesOurPixels(c))
            return;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
        const bool argb = geometry != nullptr && geometry->depth == kArgbDepth;
        std::free(geometry);
        if (!argb)
            return;
        gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, w, 0, nullptr);
        usable = true;
    }
};

DirectPainter::DirectPainter() : impl_(std::make_unique<Impl>()) {}

DirectPainter::~DirectPainter()
{
    impl_->Release();
}

bool DirectPainter::Put(QWindow* window, const QImage& image, QPoint at, const QRect& part)
{
    xcb_connection_t* c = Connection();
    if (!c || !window || !window->handle())
        return false;
    if (image.format() != QImage::Format_ARGB32_Premultiplied
        || image.bytesPerLine() != image.width() * 4)
        return false;
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    if (w != impl_->window || c != impl_->connection)
        impl_->Adopt(c, w);
    if (!impl_->usable)
        return false;

    const QRect area = part.intersected(image.rect());
    if (area.isEmpty())
        return true;
    const uint32_t rowBytes = static_cast<uint32_t>(area.width()) * 4;
    // Big requests are counted in words like any other; a band fits in one request.
    const uint64_t maxBytes = uint64_t{xcb_get_maximum_request_length(c)} * 4;
    if (maxBytes <= kPutImageHeaderBytes + rowBytes)
        return false;
    const int bandRows = static_cast<int>(
        std::min<uint64_t>((maxBytes - kPutImageHeaderBytes) / rowBytes, uint64_t(area.height())));
    const bool wholeRows = area.width() == image.width();
    for (int y = area.top(); y <= area.bottom(); y += bandRows) {
        const int n = std::min(bandRows, area.bottom() + 1 - y);
        const uint8_t* data = image.constScanLine(y);
        if (!wholeRows) {
            // Rows of a part are not next to each other in the image: gather them.
            impl_->gathered.resize(size_t{rowBytes} * static_cast<size_t>(n));
            for (int row = 0; row < n; ++row)
                std::memcpy(impl_->gathered.data() + size_t{rowBytes} * static_cast<size_t>(row),
                            image.constScanLine(y + row) + static_cast<size_t>(area.left()) * 4,
                            rowBytes);
            data = impl_->gathered.data();
        }
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, impl_->gc,
                      static_cast<uint16_t>(area.width()), static_cast<uint16_t>(n),
                      static_cast<int16_t>(at.x() + area.left()), static_cast<int16_t>(at.y() + y),
                      0, kArgbDepth, rowBytes * static_cast<uint32_t>(n), data);
    }
    return true;
}

void DirectPainter::Flush()
{
    if (xcb_connection_t* c = Connection())
        xcb_flush(c);
}

} // namespace zentrik::x11
