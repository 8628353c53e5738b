// Texts that change with every tick, drawn with pango directly (the engine librsvg itself lays
// text out with), so a new value costs a layout and a glyph run instead of a document parse.
// Only plain texts qualify: one run of characters, solid fill, the common font properties, no
// style sheet; anything else goes through librsvg.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "movie/affine.h"
#include "movie/movie_document.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;

namespace zentrik::movie {

struct PlainText {
    std::string family;
    double size = 12;
    int weight = 400;
    int style = 0; // 0 normal, 1 oblique, 2 italic (pango's order)
    double r = 0, g = 0, b = 0, a = 1;
    int anchor = 0; // 0 start, 1 middle, 2 end
    double letterSpacing = 0;
    double x = 0, y = 0;
    Affine toRoot; // the text's user space to the root's
};

// The properties of `text` when it is plain enough to draw without librsvg.
std::optional<PlainText> AnalysePlainText(const MovieDocument& movie, pugi::xml_node text);

// SVG's default white-space handling of one text chunk.
std::string CollapseSpaces(std::string_view text);

class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Draws `value` into a new surface that holds just its ink; `toDevice` maps the text's user
    // space to device pixels. Null when there is nothing to draw.
    cairo_surface_t* Draw(const PlainText& text, const std::string& value, const Affine& toDevice,
                          int& x, int& y);

private:
    PangoContext* context_;
    cairo_surface_t* scratch_;
};

} // namespace zentrik::movie
