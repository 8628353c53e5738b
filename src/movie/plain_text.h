// Texts that change with every tick, drawn with pango directly (the engine librsvg itself lays
// text out with), so a new value costs a layout and a glyph run instead of a document parse.
// Only plain texts qualify: one run of characters, solid fill, the common font properties, no
// style sheet; anything else goes through librsvg.
#pragma once

#include "movie/affine.h"
#include "movie/movie_document.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace zentrik::movie {

struct PlainText {
    std::string Family;
    double Size = 12;
    int Weight = 400;
    int Style = 0; // 0 normal, 1 oblique, 2 italic (pango's order)
    double R = 0, G = 0, B = 0, A = 1;
    int Anchor = 0; // 0 start, 1 middle, 2 end
    double LetterSpacing = 0;
    double X = 0, Y = 0;
    Affine ToRoot; // the text's user space to the root's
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
    // A layout with one text's font and spacing set, kept for its next value: a new value then
    // costs only the layout of its characters, not a font look-up and a layout object.
    struct Style {
        std::string Family;
        double Size = 0;
        int Weight = 0;
        int FontStyle = 0;
        double LetterSpacing = 0;
        bool operator==(const Style&) const = default;
    };
    struct KeptLayout {
        Style Key;
        PangoLayout* Layout = nullptr;
    };
    static constexpr size_t kKeptLayouts = 4;

    PangoLayout* LayoutFor(const PlainText& text);

    PangoContext* context_;
    cairo_surface_t* scratch_;
    std::vector<KeptLayout> layouts_; // most recently used first
};

} // namespace zentrik::movie
