// librsvg behind a small RAII class: one parsed document, drawn whole or by element.
#pragma once

#include "movie/affine.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _RsvgHandle RsvgHandle;

namespace zentrik::movie {

// The folder a Base URL names ("file://" + absolute folder, taken as written: a folder's name
// may hold "%"), "" when it names none.
std::string BaseFolderFromUrl(const std::string& base);

class SvgHandle {
public:
    // Parses `svg` with no base: librsvg loads nothing but data: URLs, so every outside
    // reference must have gone through the resource resolver first.
    static std::unique_ptr<SvgHandle> Create(std::string_view svg, std::string* error = nullptr);
    static bool Validate(std::string_view svg, std::string* error);

    ~SvgHandle();
    SvgHandle(const SvgHandle&) = delete;
    SvgHandle& operator=(const SvgHandle&) = delete;

    // Draws the element `id` ("" for the whole document) in its place, the document's user
    // space mapped onto `viewport` (in the context's current user space).
    bool Render(cairo_t* cr, const std::string& id, const Rect& viewport) const;
    // Ink (with stroke) and logical (geometry) extents of the element, in viewport units.
    std::optional<Rect> InkRect(const std::string& id, const Rect& viewport) const;
    std::optional<Rect> LogicalRect(const std::string& id, const Rect& viewport) const;

private:
    explicit SvgHandle(RsvgHandle* h) : handle_(h) {}
    RsvgHandle* handle_;
};

} // namespace zentrik::movie
