/*
 * Estimates how long a loaded movie takes to draw and refuses it, with a reason, when a count or
 * time limit is exceeded. CheckBudget first checks plain counts. It then scans every indexed
 * element for style sheets and for marker or url() references, which give a surcharge per vertex
 * and per element. Next it runs Estimator over the root for the whole-drawing cost, and then over
 * each distinct layer a change redraws. Estimator memoises each subtree's total, keeps the nodes
 * being estimated to catch reference cycles, and limits reference depth. Its first error is sticky
 * and ends estimation.
 */
#include "movie/movie_budget_p.h"

#include "movie/movie_document.h"
#include "movie/resources_p.h"
#include "movie/svg_text.h"
#include "movie/xml_walk_p.h"
#include "platform/posix/text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zentrik::movie {

namespace {

// Microseconds at 512 x 512 px, measured one kind at a time (see the header).
constexpr double kElementMicros = 10;     // parse and index one element; so much again to draw it
constexpr double kLayerMicros = 1000;     // build, parse, measure and draw one changed layer
constexpr double kImageMicros = 25000;    // decode and draw an image of kMaxImagePixels
constexpr double kPrimitiveMicros = 5000; // one filter primitive over a whole canvas
constexpr double kBlurMicros = 7000;
constexpr double kLightingMicros = 6000;
constexpr double kMorphologyMicros = 120000; // librsvg's morphology grows with its radius
constexpr double kSheetRuleMicros = 0.05;    // one style rule matched against one element

// Grows with the square of the segment count: 10 segments cost 20 + 13 = 33 µs, and 100 segments
// cost 200 + 1300 = 1500 µs.
double PathMicros(double segments)
{
    return 2 * segments + 0.13 * segments * segments;
}

// With 100 characters, 500 + 700 = 1200 µs.
double TextMicros(double characters)
{
    return 5 * characters + 0.07 * characters * characters;
}

// Strips any prefix at the last colon, so "svg:path" gives "path". Unlike
// MovieDocument::LocalName, it does not check which prefix SVG uses.
std::string_view Local(pugi::xml_node n)
{
    std::string_view name = n.name();
    size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Numbers in path data or a points list, as its parser reads them ("1.5.5" is two).
double CountNumbers(std::string_view s)
{
    double count = 0;
    size_t i = 0;
    auto digit = [&](size_t k) {
        return k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]));
    };
    while (i < s.size()) {
        if (digit(i) || (s[i] == '.' && digit(i + 1))) {
            ++count;
            while (digit(i))
                ++i;
            if (i < s.size() && s[i] == '.') {
                ++i;
                while (digit(i))
                    ++i;
            }
            if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
                size_t k = i + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-'))
                    ++k;
                if (digit(k)) {
                    i = k;
                    while (digit(i))
                        ++i;
                }
            }
        } else {
            ++i;
        }
    }
    return count;
}

// Every "url(#id)" in a text.
void UrlIds(std::string_view text, std::vector<std::string>& out)
{
    // Needs at least one character after "url(". Blanks and quotes before the '#' are skipped, and
    // the id ends at the first ')', quote or blank, or at the end of the text. "url( '#a' )"
    // yields "a", and duplicates are kept.
    for (size_t i = 0; i + 4 < text.size(); ++i) {
        if (!platform::StartsWithNoCase(text.substr(i), "url("))
            continue;
        size_t k = i + 4;
        while (k < text.size()
               && (std::isspace(static_cast<unsigned char>(text[k])) || text[k] == '"'
                   || text[k] == '\''))
            ++k;
        if (k >= text.size() || text[k] != '#')
            continue;
        size_t end = text.find_first_of(")'\" \t\r\n", k);
        out.emplace_back(
            text.substr(k + 1, (end == std::string_view::npos ? text.size() : end) - k - 1));
    }
}

// Counts bytes, not code points, of text and CDATA nodes, so a multi-byte UTF-8 character counts
// more than once.
std::size_t CharacterCount(pugi::xml_node top)
{
    std::size_t count = 0;
    ForEachNode(top, [&](pugi::xml_node n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            count += std::string_view(n.value()).size();
    });
    return count;
}

std::string Describe(pugi::xml_node n)
{
    std::string d = std::string("<") + n.name();
    if (const char* id = n.attribute("id").as_string(nullptr))
        d += std::string(" id=\"") + id + "\"";
    return d + ">";
}

// Children of these kinds add no cost where they stand. They are counted only through the <use>,
// href or url() references that draw them.
bool Drawn(std::string_view local)
{
    // Kept for reference by others: drawn only where they are used.
    static const std::unordered_set<std::string_view> resources = {
        "defs",           "symbol",         "clipPath", "mask",  "pattern", "marker",   "filter",
        "linearGradient", "radialGradient", "style",    "title", "desc",    "metadata", "script"};
    return !resources.count(local);
}

// Costs in microseconds. perVertex and perInstance must be set before the pass whose totals are
// kept, because every memoised total includes them.
class Estimator {
public:
    explicit Estimator(const MovieDocument& m) : m_(m) {}

    std::optional<std::string> error;
    double perVertex = 0;   // markers named anywhere, drawn at every vertex of every shape
    double perInstance = 0; // what style sheets may add to every element
    // The single element with the largest own cost, excluding its children, named in the refusal
    // message.
    double worstOwn = 0;
    std::string worst;

    // Needed whenever perVertex or perInstance change, since cached totals were computed with the
    // old surcharges.
    void Forget() { memo_.clear(); }

    // `hops` counts reference jumps, not tree depth: children keep the caller's value and only
    // references add one. A cached total is returned again for each reference, so a subtree used
    // ten times costs ten times.
    double Subtree(pugi::xml_node n, int hops)
    {
        if (error || !n)
            return 0;
        auto cached = memo_.find(KeyOf(n));
        if (cached != memo_.end())
            return cached->second;
        // The node is still on the current estimation path, so a reference has led back to an
        // element being estimated, such as a <use> naming its own ancestor.
        if (active_.count(KeyOf(n))) {
            error = "references form a cycle at " + Describe(n);
            return 0;
        }
        if (hops > kMaxReferenceDepth) {
            error = "references nested deeper than " + std::to_string(kMaxReferenceDepth) + " at "
                    + Describe(n);
            return 0;
        }
        active_.insert(KeyOf(n));
        // Every element pays the style-sheet surcharge once, whether or not a rule matches it.
        double own = kElementMicros + perInstance;
        std::string_view local = Local(n);
        // Half the numbers are taken as segments, at least one. Markers are drawn at segments + 1
        // vertices: a "d" with 20 numbers costs 33 µs plus 11 × perVertex.
        auto shape = [&](double numbers, bool markers) {
            double segments = std::max(1.0, numbers / 2);
            own += PathMicros(segments) + (markers ? (segments + 1) * perVertex : 0);
        };
        if (local == "path")
            shape(CountNumbers(n.attribute("d").as_string()), true);
        else if (local == "polyline" || local == "polygon")
            shape(CountNumbers(n.attribute("points").as_string()), true);
        else if (local == "line")
            own += 2 * perVertex;
        else if (local == "text")
            own += TextMicros(static_cast<double>(CharacterCount(n)));
        else if (local == "image")
            own += kImageMicros;
        if (local == "use" || local == "pattern")
            own += Referenced(n, hops);
        // Any attribute may name resources, including fill, clip-path, filter and style. Gradients
        // and markers found here add nothing, because markers are already in perVertex.
        std::vector<std::string> ids;
        for (pugi::xml_attribute a : n.attributes())
            UrlIds(a.value(), ids);
        for (const std::string& id : ids) {
            auto it = m_.ById.find(id);
            if (it == m_.ById.end())
                continue;
            std::string_view kind = Local(it->second);
            if (kind == "filter")
                own += Filter(it->second, hops + 1);
            else if (kind == "clipPath" || kind == "mask" || kind == "pattern")
                own += Subtree(it->second, hops + 1);
        }
        if (own > worstOwn) {
            worstOwn = own;
            worst = Describe(n);
        }
        // Only element children that are not resources add to the total, at the same hop count.
        double total = own;
        for (pugi::xml_node c : n.children())
            if (c.type() == pugi::node_element && Drawn(Local(c)))
                total += Subtree(c, hops);
        // Leaving the active set before caching lets later references to this node use the cached
        // total instead of reporting a cycle.
        active_.erase(KeyOf(n));
        memo_[KeyOf(n)] = total;
        return total;
    }

    // Adds a fixed cost for each primitive child. It is not memoised, and `hops` matters only for
    // feImage.
    double Filter(pugi::xml_node f, int hops)
    {
        double cost = 0;
        for (pugi::xml_node p : f.children()) {
            if (p.type() != pugi::node_element)
                continue;
            std::string_view local = Local(p);
            if (local == "feGaussianBlur") {
                cost += kBlurMicros;
            } else if (local == "feMorphology") {
                // Any non-zero digit anywhere makes the radius count as positive, so "0.5" takes
                // the costly branch, while "0" or an empty radius does not.
                double r = 0;
                for (char ch : std::string_view(p.attribute("radius").as_string()))
                    if (std::isdigit(static_cast<unsigned char>(ch)) && ch != '0')
                        r = 1;
                cost += r > 0 ? kMorphologyMicros : kPrimitiveMicros;
            } else if (local == "feConvolveMatrix") {
                // "3 5" gives ox 3 and oy 5, costing 3000 + 300 × 15 = 7500 µs. A single "3" gives
                // oy = ox, costing 5700 µs. Non-numeric text parses to 0 and is clamped to 1.
                std::string order = Trim(p.attribute("order").as_string("3"));
                char* end = nullptr;
                double ox = std::strtod(order.c_str(), &end);
                double oy = end && *end ? std::strtod(end, nullptr) : ox;
                ox = std::clamp(ox, 1.0, 1e4);
                oy = std::clamp(oy, 1.0, 1e4);
                cost += 3000 + 300 * ox * oy;
            } else if (local == "feTurbulence") {
                // One octave costs 6000 µs; four octaves cost 12000 µs.
                double octaves = std::clamp(p.attribute("numOctaves").as_double(1), 1.0, 1e4);
                cost += 4000 + 2000 * octaves;
            } else if (local == "feDiffuseLighting" || local == "feSpecularLighting") {
                cost += kLightingMicros;
            } else if (local == "feImage") {
                cost += kPrimitiveMicros + Referenced(p, hops);
            } else {
                cost += kPrimitiveMicros;
            }
        }
        return cost;
    }

private:
    // What a "#id" href draws.
    double Referenced(pugi::xml_node n, int hops)
    {
        for (pugi::xml_attribute a : n.attributes()) {
            std::string_view v = a.value();
            if (!IsHrefAttribute(a.name()) || v.empty() || v[0] != '#')
                continue;
            auto it = m_.ById.find(std::string(v.substr(1)));
            if (it != m_.ById.end())
                return Subtree(it->second, hops + 1);
        }
        return 0;
    }

    const MovieDocument& m_;
    std::unordered_map<NodeKey, double> memo_;
    std::unordered_set<NodeKey> active_;
};

// Rounds to whole milliseconds: 1499 µs gives "1 ms", and 1500 µs gives "2 ms".
std::string Millis(double micros)
{
    return std::to_string(static_cast<long long>(micros / 1000 + 0.5)) + " ms";
}

} // namespace

// Limits are checked cheapest first. The estimate is written only when the movie is accepted.
std::optional<std::string> CheckBudget(const MovieDocument& m, CostEstimate* estimate)
{
    auto tooMany = [](std::size_t n, std::size_t limit, const char* what) {
        return n > limit ? std::optional<std::string>("movie has more than " + std::to_string(limit)
                                                      + " " + what + " (" + std::to_string(n) + ")")
                         : std::nullopt;
    };
    if (auto why = tooMany(m.Texts.size(), kMaxBoundTexts, "texts showing variables"))
        return why;
    if (auto why = tooMany(m.Conditions.size(), kMaxConditions, "conditional elements"))
        return why;
    if (auto why = tooMany(m.Animations.size(), kMaxAnimatedElements, "animated elements"))
        return why;
    if (auto why = tooMany(m.Commands.size(), kMaxCommands, "command elements"))
        return why;
    if (auto why =
            tooMany(m.ExternalReferences.size(), kMaxExternalReferences, "references to images"))
        return why;

    Estimator e(m);
    // What applies everywhere: markers (inherited, so counted on every shape) and whatever a
    // style sheet names (it may apply to any element).
    std::size_t sheetBytes = 0, sheetRules = 0, elements = 0;
    std::vector<std::string> markerIds, sheetIds;
    // Every indexed element, drawn or not, pays the parse-and-index cost once. Drawing costs come
    // from Subtree.
    elements = m.PaintIndex.size();
    for (const auto& [key, index] : m.PaintIndex) {
        (void)index;
        // A PaintIndex key is the node's internal pointer, so the node is rebuilt from it.
        pugi::xml_node n(static_cast<pugi::xml_node_struct*>(const_cast<void*>(key)));
        if (Local(n) == "style") {
            std::string text = StyleSheetText(n);
            sheetBytes += text.size();
            // Rules are counted by their opening braces.
            sheetRules += static_cast<std::size_t>(std::count(text.begin(), text.end(), '{'));
            UrlIds(text, sheetIds);
        }
        for (pugi::xml_attribute a : n.attributes()) {
            std::string_view name = a.name();
            // This covers "marker" and its marker-start, marker-mid and marker-end forms. It also
            // covers style attributes, whose filters and clips are costed per element in Subtree
            // instead.
            if (name.rfind("marker", 0) == 0 || name == "style")
                UrlIds(a.value(), markerIds);
        }
    }
    if (sheetBytes > kMaxStyleSheetBytes)
        return "style sheets larger than " + std::to_string(kMaxStyleSheetBytes >> 10) + " KiB";
    for (const std::string& id : sheetIds)
        markerIds.push_back(id);
    // Sorting and de-duplicating makes each referenced resource add its cost once.
    std::sort(markerIds.begin(), markerIds.end());
    markerIds.erase(std::unique(markerIds.begin(), markerIds.end()), markerIds.end());
    // For example, 200 rules add 10 µs to every element.
    double perVertex = 0, perInstance = kSheetRuleMicros * static_cast<double>(sheetRules);
    for (const std::string& id : markerIds) {
        auto it = m.ById.find(id);
        if (it == m.ById.end())
            continue;
        std::string_view kind = Local(it->second);
        // Every marker named anywhere is charged at every vertex of every shape, summed over
        // markers. Filters, clips, masks and patterns count for every element only when a style
        // sheet names them, since a rule may apply them anywhere.
        if (kind == "marker")
            perVertex += e.Subtree(it->second, 1);
        else if (kind == "filter"
                 && std::find(sheetIds.begin(), sheetIds.end(), id) != sheetIds.end())
            perInstance += e.Filter(it->second, 1);
        else if ((kind == "clipPath" || kind == "mask" || kind == "pattern")
                 && std::find(sheetIds.begin(), sheetIds.end(), id) != sheetIds.end())
            perInstance += e.Subtree(it->second, 1);
    }
    // A cycle or an over-deep reference chain found while costing markers or sheet resources
    // refuses the movie here.
    if (e.error)
        return e.error;
    // Totals cached in this pass lack the surcharges just computed.
    e.Forget();
    e.perVertex = perVertex;
    e.perInstance = perInstance;

    CostEstimate cost;
    // This pass also fills the memo that the layer pass below reuses.
    cost.DrawMicros = e.Subtree(m.Root, 0) + kElementMicros * static_cast<double>(elements);
    if (e.error)
        return e.error;
    if (cost.DrawMicros > kMaxDrawMicros)
        return "drawing the movie once would take about " + Millis(cost.DrawMicros)
               + " at 512 pixels (at most " + Millis(kMaxDrawMicros) + "); the costliest part is "
               + e.worst;

    // The layers a change redraws.
    std::vector<pugi::xml_node> live;
    for (const TextBinding& t : m.Texts)
        live.push_back(t.Element);
    for (const Condition& c : m.Conditions)
        live.push_back(c.Element);
    // Command elements count as changing only when a style sheet mentions the hover class.
    if (m.HoverStyled)
        for (const CommandTarget& c : m.Commands)
            live.push_back(c.Element);
    for (const auto& [key, anims] : m.Animations) {
        (void)anims;
        live.push_back(pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(key))));
    }
    std::unordered_set<NodeKey> layers;
    double worstLayer = 0;
    pugi::xml_node worstNode;
    for (pugi::xml_node n : live) {
        bool fallback = false;
        // `fallback` is not used. An element not drawn where it stands maps to the root, and then
        // the whole movie counts as one changed layer.
        pugi::xml_node layer = m.LayerNodeFor(n, fallback);
        // Several changing elements that share a layer charge it once.
        if (!layers.insert(KeyOf(layer)).second)
            continue;
        // Each layer pays a fixed 1 ms plus its subtree: three distinct layers of 2000 µs each
        // cost 9000 µs.
        double c = kLayerMicros + e.Subtree(layer, 0);
        cost.ChangeMicros += c;
        if (c > worstLayer) {
            worstLayer = c;
            worstNode = layer;
        }
    }
    if (e.error)
        return e.error;
    if (cost.ChangeMicros > kMaxChangeMicros)
        return "a change of the movie would redraw about " + Millis(cost.ChangeMicros)
               + " of work at 512 pixels (at most " + Millis(kMaxChangeMicros)
               + "); the costliest layer is " + Describe(worstNode);
    if (estimate)
        *estimate = cost;
    return std::nullopt;
}

} // namespace zentrik::movie
