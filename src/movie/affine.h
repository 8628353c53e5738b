// 2-D affine maps as SVG writes them: (a b c d e f) maps (x, y) to (a x + c y + e, b x + d y + f).
#pragma once

#include <optional>
#include <string_view>

namespace zentrik::movie {

struct Point {
    double x = 0;
    double y = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool empty() const { return !(width > 0 && height > 0); }
};

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    static Affine Translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static Affine Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Clockwise on screen (y points down), as SVG's rotate().
    static Affine Rotate(double degrees);
    static Affine RotateAbout(double degrees, Point pivot);

    // (*this * other)(p) = this(other(p)): `other` is applied first.
    Affine operator*(const Affine& other) const;
    Point Apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    std::optional<Affine> Inverse() const;
    // Bounding box of the mapped rectangle.
    Rect MapRect(const Rect& r) const;
    bool operator==(const Affine&) const = default;
};

// Parses an SVG transform list ("translate(10,2) rotate(30 5 5) matrix(...)"). Returns nothing
// for malformed text, which SVG treats as no transform at all.
std::optional<Affine> ParseTransformList(std::string_view text);

// Parses "x y" or "x,y".
std::optional<Point> ParsePoint(std::string_view text);

// Parses a number with an optional CSS length unit (px, pt, pc, mm, cm, in) into user units at
// 96 dpi. Percentages and other units give nothing.
std::optional<double> ParseLength(std::string_view text);

} // namespace zentrik::movie
