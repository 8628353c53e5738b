/*
 * Implements 2D affine transforms and the parsers for transform lists, points and lengths. A
 * transform holds six numbers a to f. Composing with operator* applies the right operand first,
 * and both RotateAbout and ParseTransformList rely on that order. The parsers share ReadNumber and
 * the separator skippers, and each returns nothing rather than a partial result when the input is
 * malformed.
 */
#include "movie/affine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace zentrik::movie {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool IsSep(char ch)
{
    return std::isspace(static_cast<unsigned char>(ch)) || ch == ',';
}

void SkipSeps(std::string_view s, size_t& i)
{
    while (i < s.size() && IsSep(s[i]))
        ++i;
}

void SkipSpaces(std::string_view s, size_t& i)
{
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
}

// Skips leading whitespace only, not commas, then reads one finite number and moves i past it. A
// single leading '+' is stepped over because from_chars does not take it, and infinities and NaN
// are refused.
bool ReadNumber(std::string_view s, size_t& i, double& out)
{
    SkipSpaces(s, i);
    if (i >= s.size())
        return false;
    const char* begin = s.data() + i;
    const char* end = s.data() + s.size();
    // from_chars does not take a leading '+'.
    if (*begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    if (ec != std::errc() || !std::isfinite(out))
        return false;
    i = static_cast<size_t>(ptr - s.data());
    return true;
}

} // namespace

Affine Affine::Rotate(double degrees)
{
    // Multiples of 90 exactly, so a hand at 90 degrees lies on the pixel grid.
    double r = std::fmod(degrees, 360.0);
    if (r < 0)
        r += 360.0;
    double cs, sn;
    if (r == 0) {
        cs = 1;
        sn = 0;
    } else if (r == 90) {
        cs = 0;
        sn = 1;
    } else if (r == 180) {
        cs = -1;
        sn = 0;
    } else if (r == 270) {
        cs = 0;
        sn = -1;
    } else {
        cs = std::cos(r * kPi / 180.0);
        sn = std::sin(r * kPi / 180.0);
    }
    return {cs, sn, -sn, cs, 0, 0};
}

Affine Affine::RotateAbout(double degrees, Point p)
{
    // Read right to left: p is moved to the origin, rotated, then moved back, so p itself stays
    // fixed.
    return Translate(p.x, p.y) * Rotate(degrees) * Translate(-p.x, -p.y);
}

Affine Affine::operator*(const Affine& o) const
{
    // (this * o) maps a point by o first and then by this: o's translation passes through this's
    // linear part before this's own e and f are added.
    return {a * o.a + c * o.b, b * o.a + d * o.b,     a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.e + c * o.f + e, b * o.e + d * o.f + f};
}

std::optional<Affine> Affine::Inverse() const
{
    // A nearly singular matrix, with |det| below 1e-12, has no inverse. For example, {2,0,0,4,6,8}
    // has det 8 and inverts to {0.5,0,0,0.25,-3,-2}.
    double det = a * d - b * c;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return std::nullopt;
    Affine r{d / det, -b / det, -c / det, a / det, 0, 0};
    r.e = -(r.a * e + r.c * f);
    r.f = -(r.b * e + r.d * f);
    return r;
}

Rect Affine::MapRect(const Rect& r) const
{
    // Takes the bounding box of the four mapped corners, so a rotation that is not a multiple of
    // 90 gives a box larger than the rectangle.
    Point pts[4] = {Apply({r.x, r.y}), Apply({r.x + r.width, r.y}), Apply({r.x, r.y + r.height}),
                    Apply({r.x + r.width, r.y + r.height})};
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const Point& p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<Affine> ParseTransformList(std::string_view s)
{
    Affine result;
    size_t i = 0;
    SkipSeps(s, i);
    while (i < s.size()) {
        size_t nameStart = i;
        while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i])))
            ++i;
        std::string_view name = s.substr(nameStart, i - nameStart);
        SkipSpaces(s, i);
        if (i >= s.size() || s[i] != '(')
            return std::nullopt;
        ++i;
        std::vector<double> args;
        while (true) {
            SkipSeps(s, i);
            if (i < s.size() && s[i] == ')') {
                ++i;
                break;
            }
            double v;
            // A seventh number inside one pair of parentheses fails the whole parse.
            if (!ReadNumber(s, i, v) || args.size() >= 6)
                return std::nullopt;
            args.push_back(v);
        }
        Affine t;
        const size_t n = args.size();
        if (name == "matrix" && n == 6)
            t = {args[0], args[1], args[2], args[3], args[4], args[5]};
        else if (name == "translate" && (n == 1 || n == 2))
            t = Affine::Translate(args[0], n == 2 ? args[1] : 0);
        else if (name == "scale" && (n == 1 || n == 2))
            t = Affine::Scale(args[0], n == 2 ? args[1] : args[0]);
        else if (name == "rotate" && n == 1)
            t = Affine::Rotate(args[0]);
        else if (name == "rotate" && n == 3)
            t = Affine::RotateAbout(args[0], {args[1], args[2]});
        else if (name == "skewX" && n == 1)
            t = {1, 0, std::tan(args[0] * kPi / 180.0), 1, 0, 0};
        else if (name == "skewY" && n == 1)
            t = {1, std::tan(args[0] * kPi / 180.0), 0, 1, 0, 0};
        else
            return std::nullopt;
        // Multiplying on the right makes the leftmost transform apply last: "translate(10)
        // scale(2)" maps (1,0) to (12,0). An empty or separator-only string returns the
        // default-constructed result.
        result = result * t;
        SkipSeps(s, i);
    }
    return result;
}

std::optional<Point> ParsePoint(std::string_view s)
{
    size_t i = 0;
    Point p;
    if (!ReadNumber(s, i, p.x))
        return std::nullopt;
    SkipSeps(s, i);
    if (!ReadNumber(s, i, p.y))
        return std::nullopt;
    SkipSeps(s, i);
    // Trailing separators are allowed, but any other text after the second number fails.
    if (i != s.size())
        return std::nullopt;
    return p;
}

std::optional<double> ParseLength(std::string_view s)
{
    size_t i = 0;
    double v;
    if (!ReadNumber(s, i, v))
        return std::nullopt;
    std::string unit(s.substr(i));
    while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.back())))
        unit.pop_back();
    // Converts at 96 pixels per inch: 12pt gives 16, 1in gives 96, 10mm gives about 37.8. Unit
    // names must match exactly, and trailing whitespace is trimmed before the match.
    if (unit.empty() || unit == "px")
        return v;
    if (unit == "pt")
        return v * 96.0 / 72.0;
    if (unit == "pc")
        return v * 16.0;
    if (unit == "mm")
        return v * 96.0 / 25.4;
    if (unit == "cm")
        return v * 96.0 / 2.54;
    if (unit == "in")
        return v * 96.0;
    return std::nullopt;
}

} // namespace zentrik::movie
