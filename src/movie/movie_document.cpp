/*
 * Turns movie bytes into a checked, indexed MovieDocument or an error message. The steps run in a
 * fixed order: size and signature checks, XML parsing, removing the doctype, reading namespaces,
 * checking tree size and depth, reading the stage, indexing, checking references, checking the
 * budget, and a final librsvg validation. ReadNamespaces must run first because LocalName depends
 * on SvgPrefix. The size and depth check must precede any recursive walk. Indexing changes the DOM
 * by giving rendered elements without an id one of their own. The member functions then answer the
 * layer planner's questions about which elements are drawn and which ancestor forms a layer.
 */
#include "movie/movie_document.h"

#include "movie/file_access_p.h"
#include "movie/movie_animation_p.h"
#include "movie/movie_budget_p.h"
#include "movie/resources_p.h"
#include "movie/svg_handle.h"
#include "movie/svg_text.h"
#include "movie/xml_walk_p.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <unordered_set>

namespace zentrik::movie {

namespace {

constexpr const char* kSvgNs = "http://www.w3.org/2000/svg";
constexpr const char* kZmNs = "urn:zentrik:movie";
constexpr const char* kInkscapeNs = "http://www.inkscape.org/namespaces/inkscape";

// Elements that paint or group painting children. Definition containers such as defs, symbol,
// clipPath and mask are left out, so anything under them counts as not drawn in place.
const std::unordered_set<std::string_view>& RenderedNames()
{
    static const std::unordered_set<std::string_view> names = {
        "g",       "svg",  "a",        "switch",  "path", "rect",  "circle",
        "ellipse", "line", "polyline", "polygon", "text", "image", "use"};
    return names;
}

// Properties that make a group a compositing unit: its children cannot be drawn apart.
bool EffectProperty(std::string_view name, std::string_view value)
{
    std::string v = Trim(value);
    if (name == "opacity")
        return !(v.empty() || std::strtod(v.c_str(), nullptr) >= 1.0);
    if (name == "filter" || name == "mask" || name == "clip-path")
        return !(v.empty() || v == "none");
    if (name == "mix-blend-mode")
        return !(v.empty() || v == "normal");
    if (name == "isolation")
        return v == "isolate";
    return false;
}

bool HasGroupEffects(pugi::xml_node n)
{
    for (pugi::xml_attribute a : n.attributes())
        if (EffectProperty(a.name(), a.value()))
            return true;
    // The callback answers false for a declaration that sets an effect, and the negated walk
    // result becomes the answer. A declaration without a colon never counts.
    return !ForEachStyleDeclaration(n.attribute("style").as_string(), [](std::string_view decl) {
        size_t colon = decl.find(':');
        return colon == std::string_view::npos
               || !EffectProperty(Trim(decl.substr(0, colon)), decl.substr(colon + 1));
    });
}

} // namespace

// With SVG as the default namespace, only unprefixed names are SVG, so "inkscape:label" gives "".
// With prefix "svg:", "svg:path" gives "path", and the bare prefix gives "". Non-elements give "".
std::string_view MovieDocument::LocalName(pugi::xml_node n) const
{
    if (n.type() != pugi::node_element)
        return {};
    std::string_view name = n.name();
    if (SvgPrefix.empty()) {
        return name.find(':') == std::string_view::npos ? name : std::string_view{};
    }
    if (name.size() > SvgPrefix.size() && name.substr(0, SvgPrefix.size()) == SvgPrefix)
        return name.substr(SvgPrefix.size());
    return {};
}

bool MovieDocument::IsRendered(pugi::xml_node n) const
{
    return RenderedNames().count(LocalName(n)) != 0;
}

bool MovieDocument::IsDrawn(pugi::xml_node n) const
{
    if (!IsRendered(n))
        return false;
    // The root itself is not checked, since it is always <svg>.
    for (pugi::xml_node p = n.parent(); p && p != Root; p = p.parent())
        if (!IsRendered(p))
            return false;
    return true;
}

pugi::xml_node MovieDocument::LayerNodeFor(pugi::xml_node n, bool& fallback) const
{
    const MovieDocument& m = *this;
    // Text pieces climb to their enclosing text. Any other non-rendered element, such as a child
    // of defs, falls back to the root.
    while (n && n != m.Root && !m.IsRendered(n)) {
        std::string_view local = m.LocalName(n);
        if (local == "tspan" || local == "textPath") {
            n = n.parent();
        } else {
            fallback = true;
            return m.Root;
        }
    }
    if (!n || n == m.Root) {
        fallback = true;
        return m.Root;
    }
    pugi::xml_node result = n;
    // Each matching ancestor replaces the previous result, so the outermost one wins. A path
    // inside <g opacity="0.5"> inside a plain <g> gives the opacity group.
    for (pugi::xml_node p = n.parent(); p && p != m.Root; p = p.parent()) {
        if (!m.IsRendered(p)) {
            fallback = true;
            return m.Root;
        }
        std::string_view local = m.LocalName(p);
        if (HasGroupEffects(p) || local == "switch" || local == "svg" || local == "text")
            result = p;
    }
    return result;
}

std::optional<std::string> MovieDocument::InitialValue(const std::string& variable) const
{
    // When several texts show the same variable, the first binding wins.
    for (const TextBinding& t : Texts)
        if (t.Variable == variable)
            return t.Initial;
    return std::nullopt;
}

std::string MovieDocument::Serialize() const
{
    std::ostringstream out;
    // The doctype was removed at load, and a raw format adds no whitespace nodes.
    Doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

LoadOutcome LoadMovieFile(const std::string& path)
{
    // A FIFO or device would block or never end: only a regular file, told by the descriptor.
    FileRead read = ReadRegularFile(path, kMaxMovieBytes);
    if (!read.Bytes)
        return {nullptr, read.Error};
    return LoadMovieBytes(*read.Bytes);
}

namespace {

// Entity definitions are never honoured anywhere (no expansion bombs, no external entities).
std::optional<std::string> DropDocumentType(pugi::xml_document& doc)
{
    // The next sibling is taken before a removal so that the walk can continue.
    for (pugi::xml_node n = doc.first_child(); n;) {
        pugi::xml_node next = n.next_sibling();
        if (n.type() == pugi::node_doctype) {
            std::string_view v = n.value();
            // An internal subset ('[') or any mention of ENTITY refuses the movie. A plain doctype
            // is just dropped.
            if (v.find('[') != std::string_view::npos || v.find("ENTITY") != std::string_view::npos)
                return "document type declarations with entities are not accepted";
            doc.remove_child(n);
        }
        n = next;
    }
    return std::nullopt;
}

// Namespace prefixes as the root declares them; the root must be SVG's <svg>.
std::optional<std::string> ReadNamespaces(MovieDocument& m)
{
    // Only the root's declarations count. A prefix bound to SVG is taken only when the root's own
    // name uses it: xmlns:s bound to SVG with root <s:svg> gives SvgPrefix "s:". A declared zm or
    // Inkscape prefix replaces the default one.
    std::string rootName = m.Root.name();
    bool svgDefault = false;
    for (pugi::xml_attribute a : m.Root.attributes()) {
        std::string_view name = a.name();
        std::string_view value = a.value();
        if (name == "xmlns" && value == kSvgNs)
            svgDefault = true;
        if (name.substr(0, 6) == "xmlns:") {
            std::string prefix = std::string(name.substr(6)) + ":";
            if (value == kZmNs)
                m.ZmPrefix = prefix;
            if (value == kInkscapeNs)
                m.InkscapePrefix = prefix;
            if (value == kSvgNs && rootName.rfind(prefix, 0) == 0)
                m.SvgPrefix = prefix;
        }
    }
    if (!svgDefault && m.SvgPrefix.empty())
        return "root element is not in the SVG namespace";
    // A root named with an SVG prefix while SVG is only the default namespace gets an empty local
    // name and is refused here.
    if (m.LocalName(m.Root) != "svg")
        return "root element is not <svg>";
    return std::nullopt;
}

// Size and depth limits, checked before anything walks the tree recursively.
std::optional<std::string> CheckTreeSize(const MovieDocument& m)
{
    std::optional<std::string> why;
    std::size_t count = 0;
    // The walk stops at the first problem, which is either depth over kMaxDepth or more than
    // kMaxElements elements.
    WalkNodes(m.Root, [&](pugi::xml_node n, int depth) {
        if (depth > kMaxDepth)
            why = "elements nested deeper than " + std::to_string(kMaxDepth);
        else if (n.type() == pugi::node_element && ++count > kMaxElements)
            why = "movie has more than " + std::to_string(kMaxElements) + " elements";
        return !why;
    });
    return why;
}

// The stage: the viewBox, else the declared width and height.
std::optional<std::string> ReadStage(MovieDocument& m)
{
    // The viewBox wins over width and height. "!(v > 0)" also refuses NaN sizes.
    std::optional<double> w = ParseLength(m.Root.attribute("width").as_string());
    std::optional<double> h = ParseLength(m.Root.attribute("height").as_string());
    if (pugi::xml_attribute vb = m.Root.attribute("viewBox")) {
        std::vector<double> v = ParseNumbers(vb.as_string());
        if (v.size() != 4 || !(v[2] > 0) || !(v[3] > 0))
            return "viewBox is malformed";
        m.Stage = {v[0], v[1], v[2], v[3]};
    } else if (w && h && *w > 0 && *h > 0) {
        m.Stage = {0, 0, *w, *h};
    } else {
        return "movie has neither a viewBox nor a width and height";
    }
    if (m.Stage.width > 1e6 || m.Stage.height > 1e6 || std::fabs(m.Stage.x) > 1e6
        || std::fabs(m.Stage.y) > 1e6)
        return "stage is unreasonably large";
    if (m.Stage.width < 1e-3 || m.Stage.height < 1e-3)
        return "stage is unreasonably small";
    // A declared size in (0, 1e5] is kept; otherwise the stage size is used. With viewBox 0 0 320
    // 240 and only width="640", the natural size is 640 × 240.
    m.NaturalWidth = (w && *w > 0 && *w <= 1e5) ? *w : m.Stage.width;
    m.NaturalHeight = (h && *h > 0 && *h <= 1e5) ? *h : m.Stage.height;
    return std::nullopt;
}

// Notes the attributes in our namespace that this player does not know.
void NoteUnknownAttributes(MovieDocument& m, pugi::xml_node n)
{
    // Only attributes with the zm prefix are examined. onload and onload-arg are noted when they
    // appear anywhere but the root.
    static const std::unordered_set<std::string_view> known = {
        "var", "visible-if", "command", "arg", "pivot", "onload", "onload-arg"};
    for (pugi::xml_attribute a : n.attributes()) {
        std::string_view name = a.name();
        if (name.rfind(m.ZmPrefix, 0) != 0)
            continue;
        std::string_view local = name.substr(m.ZmPrefix.size());
        bool rootOnly = local == "onload" || local == "onload-arg";
        if (!known.count(local) || (rootOnly && n != m.Root))
            m.UnknownAttributes.push_back(std::string(name) + " on <" + n.name() + ">");
    }
}

void BindText(MovieDocument& m, pugi::xml_node n, pugi::xml_attribute var)
{
    TextBinding t;
    t.Element = n;
    t.Variable = var.as_string();
    // Inkscape keeps a line's text in a tspan: the value goes where the text is.
    pugi::xml_node carrier = n;
    // The loop descends through first tspan children while the carrier holds only blank text.
    // <text><tspan><tspan>42</tspan></tspan></text> binds the inner tspan, with initial text "42".
    while (true) {
        bool hasText = false;
        for (pugi::xml_node c : carrier.children())
            if ((c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
                && !Trim(c.value()).empty())
                hasText = true;
        pugi::xml_node span =
            carrier.find_child([&](pugi::xml_node c) { return m.LocalName(c) == "tspan"; });
        if (hasText || !span)
            break;
        carrier = span;
    }
    t.Carrier = carrier;
    t.Initial = carrier.text().get();
    m.Texts.push_back(std::move(t));
}

void AddCondition(MovieDocument& m, pugi::xml_node n, pugi::xml_attribute cond)
{
    std::string s = cond.as_string();
    Condition c;
    c.Element = n;
    // Only the first '=' splits: "a=b=c" gives variable "a" and value "b=c". The name is trimmed
    // but the value is not, and with no '=' the condition holds for any non-empty value.
    size_t eq = s.find('=');
    if (eq == std::string::npos) {
        c.Variable = Trim(s);
    } else {
        c.Variable = Trim(std::string_view(s).substr(0, eq));
        c.Value = s.substr(eq + 1);
    }
    m.Conditions.push_back(std::move(c));
}

// An animation element animates its parent, or the element its href names.
void AddAnimation(MovieDocument& m, pugi::xml_node n)
{
    // A plain href takes precedence over xlink:href. An href naming an unknown id leaves no
    // target, so the animation is dropped, and animations of the root are ignored. One target may
    // collect several animations.
    pugi::xml_node target = n.parent();
    std::string href = n.attribute("href").as_string(n.attribute("xlink:href").as_string());
    if (!href.empty() && href[0] == '#') {
        auto it = m.ById.find(href.substr(1));
        target = it == m.ById.end() ? pugi::xml_node() : it->second;
    }
    if (target && target != m.Root) {
        if (std::optional<Animation> a = ParseAnimation(m, n))
            m.Animations[KeyOf(target)].push_back(std::move(*a));
    }
}

// What one element adds to the index: bindings, conditions, commands, animations, references.
void IndexElement(MovieDocument& m, pugi::xml_node n)
{
    NoteUnknownAttributes(m, n);
    std::string_view local = m.LocalName(n);
    // A binding on any element other than text or tspan is reported instead of honoured.
    if (pugi::xml_attribute var = n.attribute(m.Zm("var").c_str())) {
        if (local == "text" || local == "tspan") {
            BindText(m, n, var);
        } else {
            m.UnknownAttributes.push_back(std::string(var.name()) + " on <" + n.name()
                                          + "> (only text and tspan show variables)");
        }
    }
    if (pugi::xml_attribute cond = n.attribute(m.Zm("visible-if").c_str()))
        AddCondition(m, n, cond);
    // IndexElements visits elements in document order, which keeps Commands in paint order.
    if (pugi::xml_attribute cmd = n.attribute(m.Zm("command").c_str()))
        m.Commands.push_back({n, cmd.as_string(), n.attribute(m.Zm("arg").c_str()).as_string()});
    if (local == "animateTransform" || local == "animate")
        AddAnimation(m, n);
    for (pugi::xml_attribute a : n.attributes()) {
        std::string_view v = a.value();
        // An empty href counts as external too. The linear search keeps each distinct value once.
        if (IsHrefAttribute(a.name()) && (v.empty() || v[0] != '#')
            && std::find(m.ExternalReferences.begin(), m.ExternalReferences.end(), v)
                   == m.ExternalReferences.end())
            m.ExternalReferences.emplace_back(v);
    }
    if (local == "style") {
        m.StyleSheet = true;
        // Any mention of "zm-hover" in a sheet counts, even inside a comment.
        if (std::string_view(n.text().get()).find("zm-hover") != std::string_view::npos)
            m.HoverStyled = true;
    }
}

// Index: ids, paint order, bindings, commands, animations. Rendered elements without an id get
// one of ours, so every subtree can be drawn on its own.
void IndexElements(MovieDocument& m)
{
    // Nodes are collected first because the loop below adds attributes to them. All declared ids
    // are registered before any auto id is chosen, so generated ids never clash and forward
    // references resolve. With duplicate ids, the first in document order stays.
    std::vector<pugi::xml_node> order;
    ForEachElement(m.Root, [&](pugi::xml_node n) { order.push_back(n); });
    for (pugi::xml_node n : order) {
        if (const char* id = n.attribute("id").as_string(nullptr); id && *id)
            m.ById.emplace(id, n);
    }
    int autoId = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        pugi::xml_node n = order[i];
        m.PaintIndex[KeyOf(n)] = static_cast<int>(i);
        if (n != m.Root && m.IsRendered(n) && !n.attribute("id")) {
            std::string id;
            // Numbering skips taken ids: with "zm-auto-1" declared, the first generated id is
            // "zm-auto-2".
            do {
                id = "zm-auto-" + std::to_string(++autoId);
            } while (m.ById.count(id));
            n.append_attribute("id") = id.c_str();
            m.ById.emplace(id, n);
        }
        IndexElement(m, n);
    }
    if (pugi::xml_attribute onload = m.Root.attribute(m.Zm("onload").c_str()))
        m.Onload =
            std::make_pair(std::string(onload.as_string()),
                           std::string(m.Root.attribute(m.Zm("onload-arg").c_str()).as_string()));
}

} // namespace

LoadOutcome LoadMovieBytes(std::string_view bytes)
{
    if (bytes.size() > kMaxMovieBytes)
        return {nullptr, "movie is larger than " + std::to_string(kMaxMovieBytes >> 20) + " MiB"};
    if (bytes.empty())
        return {nullptr, "movie file is empty"};
    // These are the three SWF signatures: uncompressed, zlib-compressed and LZMA-compressed.
    if (bytes.size() >= 3
        && (bytes.substr(0, 3) == "FWS" || bytes.substr(0, 3) == "CWS"
            || bytes.substr(0, 3) == "ZWS"))
        return {nullptr, "a Flash file, not an SVG movie"};

    auto m = std::make_shared<MovieDocument>();
    // parse_doctype keeps the doctype as a node, so DropDocumentType can inspect and remove it.
    pugi::xml_parse_result parsed = m->Doc.load_buffer(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!parsed)
        return {nullptr, std::string("not a well-formed XML document: ") + parsed.description()
                             + " at byte " + std::to_string(parsed.offset)};
    if (std::optional<std::string> why = DropDocumentType(m->Doc))
        return {nullptr, *why};
    m->Root = m->Doc.document_element();
    if (!m->Root)
        return {nullptr, "document has no root element"};
    if (std::optional<std::string> why = ReadNamespaces(*m))
        return {nullptr, *why};
    if (std::optional<std::string> why = CheckTreeSize(*m))
        return {nullptr, *why};
    if (std::optional<std::string> why = ReadStage(*m))
        return {nullptr, *why};
    IndexElements(*m);
    // References are checked only after indexing has filled ById and added auto ids.
    if (std::optional<std::string> why = CheckReferences(*m))
        return {nullptr, *why};
    if (std::optional<std::string> why = CheckBudget(*m))
        return {nullptr, *why};

    // librsvg must accept the document as well.
    std::string err;
    // This validates the serialised DOM, so it includes the auto ids indexing added.
    if (!SvgHandle::Validate(m->Serialize(), &err))
        return {nullptr, "SVG not accepted: " + err};
    return {std::move(m), {}};
}

} // namespace zentrik::movie
