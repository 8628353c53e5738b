/*
 * Decides whether an SVG text element is simple enough to draw with pango, and draws such texts to
 * small surfaces that hold only their ink. AnalysePlainText walks from the text up through its
 * groups to the root and collects the font, fill and anchor properties into a PlainText, refusing
 * anything it does not follow. TextPainter then lays each new value out with one of a few cached
 * layouts, measures it against the device matrix, and paints it into a surface sized to its ink.
 * The caller keeps the PlainText and calls Draw once for each value.
 */
#include "movie/plain_text.h"

#include "movie/state_document.h"
#include "movie/svg_text.h"
#include "platform/posix/text.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <pango/pangocairo.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zentrik::movie {

namespace {

// The properties that map onto PlainText fields. The set is built once, on first use.
const std::unordered_set<std::string_view>& TextProperties()
{
    static const std::unordered_set<std::string_view> p = {
        "fill",        "fill-opacity", "font-family", "font-size",
        "font-weight", "font-style",   "text-anchor", "letter-spacing"};
    return p;
}

// Properties librsvg ignores for a one-line text, or that are harmless at these values.
bool Harmless(std::string_view name, std::string_view value)
{
    // stroke-width can pass at any value because a stroke itself is accepted only as "none".
    if (name == "line-height" || name == "-inkscape-font-specification" || name == "stroke-width")
        return true;
    if (name == "stroke")
        return value == "none";
    if (name == "font-variant" || name == "font-stretch")
        return value == "normal";
    if (name == "word-spacing")
        return value == "normal" || value == "0" || value == "0px";
    return false;
}

// Namespace declarations and editor attributes never change the drawing. rfind at position 0 is a
// starts-with test.
bool Foreign(std::string_view name, const MovieDocument& m)
{
    return name.rfind("xmlns", 0) == 0 || name.rfind(m.ZmPrefix, 0) == 0
           || name.rfind(m.InkscapePrefix, 0) == 0 || name.rfind("sodipodi:", 0) == 0;
}

// The text properties an element sets, or nothing when it sets anything we do not draw.
std::optional<std::unordered_map<std::string, std::string>>
Properties(const MovieDocument& m, pugi::xml_node n,
           const std::unordered_set<std::string_view>& extra)
{
    // Presentation attributes are read first and the style attribute after, so a style declaration
    // overwrites them: fill="#fff" style="fill:#000" leaves "#000".
    std::unordered_map<std::string, std::string> props;
    for (pugi::xml_attribute a : n.attributes()) {
        std::string_view name = a.name();
        // Names in `extra` are read by the caller (x, y, transform) or do not paint, so they are
        // neither collected nor refused.
        if (name == "style" || Foreign(name, m) || extra.count(name))
            continue;
        if (TextProperties().count(name))
            props[std::string(name)] = Trim(a.value());
        else if (!Harmless(name, Trim(a.value())))
            return std::nullopt;
    }
    // The callback returns false to refuse the element, which makes the whole element fall back to
    // librsvg.
    const bool drawable =
        ForEachStyleDeclaration(n.attribute("style").as_string(), [&](std::string_view decl) {
            // An empty declaration, as after a trailing ";", is skipped rather than refused.
            if (Trim(decl).empty())
                return true;
            size_t colon = decl.find(':');
            if (colon == std::string_view::npos)
                return false;
            std::string name = Trim(decl.substr(0, colon));
            std::string value = Trim(decl.substr(colon + 1));
            if (TextProperties().count(name))
                props[name] = value;
            else if (!Harmless(name, value))
                return false;
            return true;
        });
    if (!drawable)
        return std::nullopt;
    return props;
}

// Accepts only black, white, #rgb and #rrggbb. Any other colour form returns false, and the text
// then falls back to librsvg. "#ff8000" gives R = 255/255 = 1 and G = 128/255 ≈ 0.502.
bool ParseColour(const std::string& v, PlainText& t)
{
    if (v == "black") {
        t.R = t.G = t.B = 0;
        return true;
    }
    if (v == "white") {
        t.R = t.G = t.B = 1;
        return true;
    }
    if (v.size() != 4 && v.size() != 7)
        return false;
    if (v[0] != '#')
        return false;
    // Holds one value per hex digit; the short form uses only the first three.
    int c[6];
    for (size_t i = 1; i < v.size(); ++i) {
        std::optional<int> d = platform::HexDigitValue(v[i]);
        if (!d)
            return false;
        c[i - 1] = *d;
    }
    if (v.size() == 4) {
        // Scaling a short digit by 17 doubles it: "#fa0" gives R = 15·17/255 = 1 and G = 170/255 ≈
        // 0.667.
        t.R = c[0] * 17 / 255.0;
        t.G = c[1] * 17 / 255.0;
        t.B = c[2] * 17 / 255.0;
    } else {
        t.R = (c[0] * 16 + c[1]) / 255.0;
        t.G = (c[2] * 16 + c[3]) / 255.0;
        t.B = (c[4] * 16 + c[5]) / 255.0;
    }
    return true;
}

} // namespace

// Line breaks are dropped outright rather than turned into spaces, so "a\nb" becomes "ab". Tabs
// and spaces fold into one space that is written only before a following character, which trims
// both ends: "  a \n b  " becomes "a b".
std::string CollapseSpaces(std::string_view text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == '\n' || c == '\r')
            continue;
        if (c == '\t' || c == ' ') {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Each refusal returns nullopt, and librsvg then draws the text.
std::optional<PlainText> AnalysePlainText(const MovieDocument& m, pugi::xml_node text)
{
    if (m.LocalName(text) != "text")
        return std::nullopt;
    // Only character data may sit inside the text: a tspan, a comment or a CDATA node refuses it.
    for (pugi::xml_node c : text.children())
        if (c.type() != pugi::node_pcdata)
            return std::nullopt;
    // A style sheet could style the text in ways we do not follow.
    if (m.StyleSheet || m.Animations.count(KeyOf(text)))
        return std::nullopt;

    // These attributes are allowed on each level without being text properties. x, y and transform
    // are read further down.
    static const std::unordered_set<std::string_view> textExtra = {"id", "class", "transform", "x",
                                                                   "y"};
    static const std::unordered_set<std::string_view> groupExtra = {"id", "class", "transform"};
    static const std::unordered_set<std::string_view> rootExtra = {
        "id",         "class", "width", "height", "viewBox", "version", "preserveAspectRatio",
        "baseProfile"};
    // Nearest first: the text, its groups, the root.
    std::vector<std::unordered_map<std::string, std::string>> chain;
    auto own = Properties(m, text, textExtra);
    if (!own)
        return std::nullopt;
    chain.push_back(std::move(*own));
    // Only g and a elements may stand between the text and the root; any other container refuses
    // it.
    for (pugi::xml_node p = text.parent(); p; p = p.parent()) {
        if (p == m.Root) {
            auto r = Properties(m, p, rootExtra);
            if (!r)
                return std::nullopt;
            chain.push_back(std::move(*r));
            break;
        }
        std::string_view local = m.LocalName(p);
        if (local != "g" && local != "a")
            return std::nullopt;
        auto g = Properties(m, p, groupExtra);
        if (!g)
            return std::nullopt;
        chain.push_back(std::move(*g));
    }
    // Looks the property up nearest first. "inherit" is skipped, so the next ancestor's value
    // applies.
    auto get = [&](const std::string& name) -> std::optional<std::string> {
        for (const auto& props : chain) {
            auto it = props.find(name);
            if (it != props.end() && it->second != "inherit")
                return it->second;
        }
        return std::nullopt;
    };

    PlainText t;
    // A font family is required; without one, the face is left to librsvg.
    std::optional<std::string> family = get("font-family");
    if (!family || family->empty())
        return std::nullopt; // librsvg's default face is its own choice
    t.Family = *family;
    if (auto v = get("font-size")) {
        std::optional<double> size = ParseLength(*v);
        // The size must lie in (0, 1e4]. A NaN fails the !(*size > 0) test.
        if (!size || !(*size > 0) || *size > 1e4)
            return std::nullopt;
        t.Size = *size;
    }
    if (auto v = get("font-weight")) {
        if (*v == "normal")
            t.Weight = 400;
        else if (*v == "bold")
            t.Weight = 700;
        else if (v->size() == 3 && (*v)[1] == '0' && (*v)[2] == '0' && (*v)[0] >= '1'
                 && (*v)[0] <= '9')
            t.Weight = ((*v)[0] - '0') * 100;
        else
            return std::nullopt;
    }
    if (auto v = get("font-style")) {
        // The values follow PangoStyle's order, so LayoutFor can cast them directly.
        if (*v == "normal")
            t.Style = 0;
        else if (*v == "oblique")
            t.Style = 1;
        else if (*v == "italic")
            t.Style = 2;
        else
            return std::nullopt;
    }
    if (auto v = get("fill")) {
        if (!ParseColour(*v, t))
            return std::nullopt;
    }
    if (auto v = get("fill-opacity")) {
        char* end = nullptr;
        // The whole value must parse as one finite number: "50%" is refused, and "1.7" is clamped
        // to 1.
        double a = std::strtod(v->c_str(), &end);
        if (end == v->c_str() || *end != '\0' || !std::isfinite(a))
            return std::nullopt;
        t.A = std::clamp(a, 0.0, 1.0);
    }
    if (auto v = get("text-anchor")) {
        if (*v == "start")
            t.Anchor = 0;
        else if (*v == "middle")
            t.Anchor = 1;
        else if (*v == "end")
            t.Anchor = 2;
        else
            return std::nullopt;
    }
    if (auto v = get("letter-spacing")) {
        // "normal" keeps the default spacing of 0.
        if (*v != "normal") {
            std::optional<double> ls = ParseLength(*v);
            if (!ls)
                return std::nullopt;
            t.LetterSpacing = *ls;
        }
    }
    // A missing x or y keeps its default of 0. A value that ParseLength refuses, refuses the text.
    auto coordinate = [&](const char* name, double& out) {
        pugi::xml_attribute a = text.attribute(name);
        if (!a)
            return true;
        std::optional<double> v = ParseLength(a.as_string());
        if (!v)
            return false;
        out = *v;
        return true;
    };
    if (!coordinate("x", t.X) || !coordinate("y", t.Y))
        return std::nullopt;
    Affine own_transform;
    if (pugi::xml_attribute tr = text.attribute("transform")) {
        std::optional<Affine> a = ParseTransformList(tr.as_string());
        if (!a)
            return std::nullopt;
        own_transform = *a;
    }
    // Ancestor transforms are parsed here only to refuse a text whose group transform does not
    // parse. The composed matrix comes from ParentToRoot below.
    for (pugi::xml_node p = text.parent(); p && p != m.Root; p = p.parent()) {
        if (pugi::xml_attribute tr = p.attribute("transform");
            tr && !ParseTransformList(tr.as_string()))
            return std::nullopt;
    }
    // The text's own transform is the right-hand factor of the product.
    t.ToRoot = ParentToRoot(m, text) * own_transform;
    return t;
}

TextPainter::TextPainter()
{
    // The context, the scratch surface and the cached layouts belong to this painter and are
    // released in the destructor.
    context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // As librsvg sets its context up: no rounding, no hinting, font sizes in user units.
    pango_context_set_round_glyph_positions(context_, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    // At 72 dpi one point is one unit, so a font size in user units needs no conversion.
    pango_cairo_context_set_resolution(context_, 72.0);
    // A 1×1 surface that exists only to give pango a cairo context for measuring.
    scratch_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
}

TextPainter::~TextPainter()
{
    for (KeptLayout& kept : layouts_)
        g_object_unref(kept.Layout);
    cairo_surface_destroy(scratch_);
    g_object_unref(context_);
}

PangoLayout* TextPainter::LayoutFor(const PlainText& t)
{
    // Layouts are shared between texts whose font and spacing match, whatever their colour, anchor
    // or position.
    Style style{t.Family, t.Size, t.Weight, t.Style, t.LetterSpacing};
    auto found = std::find_if(layouts_.begin(), layouts_.end(),
                              [&](const KeptLayout& k) { return k.Key == style; });
    if (found != layouts_.end()) {
        // Moves the hit to the front and keeps the order of the others, so the list stays most
        // recently used first.
        std::rotate(layouts_.begin(), found, found + 1);
        return layouts_.front().Layout;
    }
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, t.Family.c_str());
    pango_font_description_set_style(desc, static_cast<PangoStyle>(t.Style));
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(t.Weight));
    // Pango sizes are in 1/PANGO_SCALE units, rounded: 12.3 × 1024 + 0.5 truncates to 12595.
    pango_font_description_set_size(desc, static_cast<gint>(t.Size * PANGO_SCALE + 0.5));
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    // The paragraph direction comes from the context rather than from the text's first strong
    // character.
    pango_layout_set_auto_dir(layout, FALSE);
    if (t.LetterSpacing != 0) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(
                                          static_cast<int>(t.LetterSpacing * PANGO_SCALE + 0.5)));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // At most kKeptLayouts layouts are kept; the least recently used one is released first.
    if (layouts_.size() == kKeptLayouts) {
        g_object_unref(layouts_.back().Layout);
        layouts_.pop_back();
    }
    layouts_.insert(layouts_.begin(), KeptLayout{std::move(style), layout});
    return layout;
}

cairo_surface_t* TextPainter::Draw(const PlainText& t, const std::string& value,
                                   const Affine& toDevice, int& outX, int& outY)
{
    // Text that is empty after collapsing, or is fully transparent, gives null.
    std::string shown = CollapseSpaces(value);
    if (shown.empty() || t.A <= 0)
        return nullptr;
    // Pango needs valid UTF-8, so bad bytes are replaced before the text is set.
    if (!g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr)) {
        gchar* fixed = g_utf8_make_valid(shown.data(), static_cast<gssize>(shown.size()));
        shown = fixed;
        g_free(fixed);
    }
    PangoLayout* layout = LayoutFor(t);
    pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));

    cairo_matrix_t cm{toDevice.a, toDevice.b, toDevice.c, toDevice.d, toDevice.e, toDevice.f};
    // The layout is updated against the device matrix before it is measured, so the metrics match
    // the ones used when drawing.
    cairo_t* measure = cairo_create(scratch_);
    cairo_set_matrix(measure, &cm);
    pango_cairo_update_layout(measure, layout);
    cairo_destroy(measure);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    // The logical width is the advance that the anchor shifts by: X = 100 with a 40-unit advance
    // and a middle anchor gives ox = 80.
    const double advance = static_cast<double>(logical.width) / PANGO_SCALE;
    const double ox = t.X - (t.Anchor == 1 ? advance / 2 : t.Anchor == 2 ? advance : 0);
    // Pango places the layout's top-left corner at the current point, so subtracting the baseline
    // puts the baseline on Y.
    const double oy = t.Y - static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    Rect inkRect{ox + static_cast<double>(ink.x) / PANGO_SCALE,
                 oy + static_cast<double>(ink.y) / PANGO_SCALE,
                 static_cast<double>(ink.width) / PANGO_SCALE,
                 static_cast<double>(ink.height) / PANGO_SCALE};
    // A value whose characters leave no ink gives null.
    if (inkRect.empty())
        return nullptr;
    Rect dev = toDevice.MapRect(inkRect);
    // The device box is widened to whole pixels plus 2 on each side. For dev.x = 10.3 and width
    // 20.4, x0 = 8, the right edge is 31 + 2, and w = 25.
    const double x0 = std::floor(dev.x) - 2, y0 = std::floor(dev.y) - 2;
    const double w = std::ceil(dev.x + dev.width) + 2 - x0,
                 h = std::ceil(dev.y + dev.height) + 2 - y0;
    // Written as !(w > 0 && h > 0) so that NaN sizes are refused as well. Over-large surfaces are
    // refused too.
    if (!(w > 0 && h > 0) || w > 16384 || h > 16384)
        return nullptr;
    cairo_surface_t* s =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    cairo_t* cr = cairo_create(s);
    // The translation is applied first, so after toDevice the device pixel (x0, y0) lands on the
    // surface's origin.
    cairo_translate(cr, -x0, -y0);
    cairo_transform(cr, &cm);
    cairo_move_to(cr, ox, oy);
    pango_cairo_update_layout(cr, layout);
    cairo_set_source_rgba(cr, t.R, t.G, t.B, t.A);
    // Glyphs come from cairo's glyph cache: a fraction of the cost of filling their outlines
    // as librsvg does, at the price of placing each glyph on a whole pixel.
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    // The surface's top-left in device pixels. The caller receives s and must destroy it.
    outX = static_cast<int>(x0);
    outY = static_cast<int>(y0);
    return s;
}

} // namespace zentrik::movie
