/*
 * Turns a parsed movie and a MovieState into serialised SVG text. The text is either a deep copy
 * of the whole root or a pruned document holding only the listed elements under attribute-only
 * copies of their ancestors, plus every style sheet and whatever they reference by id. A lockstep
 * walk then maps each original element inside the copied subtrees to its copy. The state is
 * written onto those copies in a fixed order: texts, animations, conditions, clip rotation and
 * visibility, hover class. External hrefs are rewritten last by a ResourceSet.
 */
#include "movie/state_document.h"

#include "movie/xml_walk_p.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zentrik::movie {

namespace {

// Nine significant digits in %g form, so 0.5 prints as "0.5" and 1e10 as "1e+10"; 32 bytes hold
// any such output.
std::string Num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// Appends the id of each url(#id) in v, skipping blanks and quotes after the parenthesis and
// stopping at ")", a quote or a blank: "fill:url( '#g1' )" yields "g1". A url() whose target does
// not start with '#' adds nothing, and the search resumes past it.
void CollectUrlReferences(std::string_view v, std::vector<std::string>& out)
{
    size_t pos = 0;
    while ((pos = v.find("url(", pos)) != std::string_view::npos) {
        pos += 4;
        while (pos < v.size() && (v[pos] == ' ' || v[pos] == '\'' || v[pos] == '"'))
            ++pos;
        if (pos < v.size() && v[pos] == '#') {
            size_t end = v.find_first_of(")'\" ", pos);
            if (end == std::string_view::npos)
                end = v.size();
            out.emplace_back(v.substr(pos + 1, end - pos - 1));
        }
    }
}

// References made by attribute values: "#id" in href, "url(#id)" anywhere.
void CollectReferences(pugi::xml_node top, std::vector<std::string>& out)
{
    ForEachElement(top, [&](pugi::xml_node n) {
        for (pugi::xml_attribute a : n.attributes()) {
            std::string_view name = a.name();
            std::string_view v = a.value();
            // Only these two exact attribute names count here, and the leading '#' is dropped.
            if ((name == "href" || name == "xlink:href") && !v.empty() && v[0] == '#')
                out.emplace_back(v.substr(1));
            CollectUrlReferences(v, out);
        }
    });
}

// Appends rather than replaces, so the element's other declarations stay. Because display:none
// comes last in the attribute, it wins over an earlier display there. An empty style yields a
// leading blank declaration.
void Hide(pugi::xml_node n)
{
    pugi::xml_attribute style = n.attribute("style");
    if (!style)
        style = n.append_attribute("style");
    style.set_value((std::string(style.value()) + ";display:none").c_str());
}

// Appends in the same way as Hide. With two opacity animations, the later declaration in the
// attribute is the one in force.
void AppendStyle(pugi::xml_node n, const std::string& decl)
{
    pugi::xml_attribute style = n.attribute("style");
    if (!style)
        style = n.append_attribute("style");
    style.set_value((std::string(style.value()) + ";" + decl).c_str());
}

void SetAttr(pugi::xml_node n, const char* name, const std::string& value)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value(value.c_str());
}

// True when top is n itself or one of n's ancestors.
bool IsInside(pugi::xml_node n, pugi::xml_node top)
{
    for (; n; n = n.parent())
        if (n == top)
            return true;
    return false;
}

// Each animation with a value at t either appends an opacity (clamped to 0..1, default 1) or
// writes a transform. The transform is rotate(angle cx cy) with missing values 0, translate(x y),
// or scale(sx sy) where a missing sy repeats sx. An additive animation goes after the current
// transform, so it acts first in the element's own space; a non-additive one replaces the
// transform.
void ApplyAnimations(const std::vector<Animation>& anims, double t, pugi::xml_node c)
{
    for (const Animation& a : anims) {
        std::optional<std::vector<double>> v = a.ValueAt(t);
        if (!v)
            continue;
        const std::vector<double>& x = *v;
        auto at = [&](size_t i, double dflt) { return i < x.size() ? x[i] : dflt; };
        if (a.Effect == Animation::Kind::Opacity) {
            AppendStyle(c, "opacity:" + Num(std::clamp(at(0, 1), 0.0, 1.0)));
            continue;
        }
        std::string t2;
        switch (a.Effect) {
        case Animation::Kind::Rotate:
            t2 = "rotate(" + Num(at(0, 0)) + " " + Num(at(1, 0)) + " " + Num(at(2, 0)) + ")";
            break;
        case Animation::Kind::Translate:
            t2 = "translate(" + Num(at(0, 0)) + " " + Num(at(1, 0)) + ")";
            break;
        case Animation::Kind::Scale:
            t2 = "scale(" + Num(at(0, 1)) + " " + Num(at(1, at(0, 1))) + ")";
            break;
        case Animation::Kind::Opacity: break;
        }
        std::string own = c.attribute("transform").as_string();
        // own is reread on each pass, so a second additive animation follows the first. Own
        // "translate(10 0)" with an additive scale of {2} gives "translate(10 0) scale(2 2)".
        SetAttr(c, "transform", a.Additive && !own.empty() ? own + " " + t2 : t2);
    }
}

} // namespace

// The rotation is written first in the list, so it acts last, in the parent's space. A 90-degree
// rotation about (5,5) over "translate(10 0)" gives "rotate(90 5 5) translate(10 0)".
std::string RotatedTransform(double degrees, Point pivot, const std::string& ownTransform)
{
    std::string r = "rotate(" + Num(degrees) + " " + Num(pivot.x) + " " + Num(pivot.y) + ")";
    return ownTransform.empty() ? r : r + " " + ownTransform;
}

// Collects the ancestors below the root, then multiplies them from the outermost down, so inner
// transforms sit on the right. A nested svg adds its x/y offset before its transform. Missing or
// unparsable values count as 0 or identity, and the root's own attributes are never used.
Affine ParentToRoot(const MovieDocument& movie, pugi::xml_node element)
{
    std::vector<pugi::xml_node> chain;
    for (pugi::xml_node p = element.parent(); p && p != movie.Root; p = p.parent())
        chain.push_back(p);
    Affine a;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        pugi::xml_node n = *it;
        if (movie.LocalName(n) == "svg") {
            a = a
                * Affine::Translate(ParseLength(n.attribute("x").as_string()).value_or(0),
                                    ParseLength(n.attribute("y").as_string()).value_or(0));
        }
        if (pugi::xml_attribute t = n.attribute("transform"))
            a = a * ParseTransformList(t.as_string()).value_or(Affine{});
    }
    return a;
}

std::string BuildStateDocument(const MovieDocument& movie,
                               const std::vector<pugi::xml_node>& elements, const MovieState& state,
                               PivotSource& pivots, const StateDocumentOptions& options)
{
    pugi::xml_document out;
    std::vector<std::pair<pugi::xml_node, pugi::xml_node>> tops; // original, copy
    // Only the exact list [root] takes the deep-copy path; any other list, even one holding the
    // root among others, builds a pruned document.
    const bool whole = elements.size() == 1 && elements[0] == movie.Root;
    if (whole) {
        tops.emplace_back(movie.Root, out.append_copy(movie.Root));
    } else {
        // The new root carries the root's attributes only; children are added below as needed.
        pugi::xml_node root = out.append_child(movie.Root.name());
        for (pugi::xml_attribute a : movie.Root.attributes())
            root.append_copy(a);
        std::unordered_set<std::string> present;
        auto noteIds = [&](pugi::xml_node top) {
            ForEachElement(top, [&](pugi::xml_node n) {
                if (const char* id = n.attribute("id").as_string(nullptr))
                    present.insert(id);
            });
        };
        // Style sheets apply wherever they stand; other resources come only when referenced,
        // which keeps the document small enough to parse on every change.
        std::vector<std::string> refs;
        ForEachElement(movie.Root, [&](pugi::xml_node n) {
            if (movie.LocalName(n) != "style")
                return;
            // Each style element lands directly under the new root whatever its original depth,
            // and the ids it names through url() join the worklist.
            noteIds(root.append_copy(n));
            CollectUrlReferences(n.text().get(), refs);
        });
        // Created before any element copies, so it sits before them. It receives referenced
        // elements that are not otherwise copied and is removed if it stays empty.
        pugi::xml_node extraDefs = root.append_child((movie.SvgPrefix + "defs").c_str());

        // Elements in paint order: once the walk leaves a group it never comes back to it, so a
        // copied ancestor can take every later element that belongs to it.
        std::unordered_map<NodeKey, pugi::xml_node> shallowOf;
        shallowOf[KeyOf(movie.Root)] = root;
        for (pugi::xml_node element : elements) {
            std::vector<pugi::xml_node> chain;
            for (pugi::xml_node p = element.parent(); p && p != movie.Root; p = p.parent())
                chain.push_back(p);
            pugi::xml_node parent = root;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                // An ancestor already copied for an earlier element is reused, so siblings end up
                // under one shallow copy in the given order.
                auto found = shallowOf.find(KeyOf(*it));
                if (found != shallowOf.end()) {
                    parent = found->second;
                    continue;
                }
                // Only the attributes: its other children are not this element's business.
                pugi::xml_node shallow = parent.append_child((*it).name());
                for (pugi::xml_attribute a : (*it).attributes())
                    shallow.append_copy(a);
                if (const char* id = shallow.attribute("id").as_string(nullptr))
                    present.insert(id);
                // The shallow copy has no children yet, so only its own attributes add references.
                CollectReferences(shallow, refs);
                shallowOf[KeyOf(*it)] = shallow;
                parent = shallow;
            }
            pugi::xml_node copy = parent.append_copy(element);
            noteIds(copy);
            CollectReferences(copy, refs);
            tops.emplace_back(element, copy);
        }
        // Worklist closure: each copied definition's ids join present and its own references are
        // queued. As a result each id is copied once, and chains of references are followed to the
        // end. Unknown ids are dropped.
        while (!refs.empty()) {
            std::string id = std::move(refs.back());
            refs.pop_back();
            if (present.count(id))
                continue;
            auto it = movie.ById.find(id);
            if (it == movie.ById.end())
                continue;
            bool cycle = false;
            // A target that is, or contains, one of the chosen elements is not copied, since the
            // copy would bring that element in a second time.
            for (pugi::xml_node e : elements)
                cycle = cycle || IsInside(e, it->second);
            if (cycle)
                continue;
            pugi::xml_node copied = extraDefs.append_copy(it->second);
            noteIds(copied);
            CollectReferences(copied, refs);
        }
        if (!extraDefs.first_child())
            root.remove_child(extraDefs);
    }

    // Original element -> its copy.
    std::unordered_map<NodeKey, pugi::xml_node> copyOf;
    std::unordered_set<NodeKey> topKeys;
    // Walks each original top and its copy in step, in preorder, relying on append_copy giving the
    // same shape. Only element nodes are mapped, so shallow ancestors and the extra defs never
    // receive the state written below.
    for (auto [element, copyTop] : tops) {
        topKeys.insert(KeyOf(element));
        pugi::xml_node o = element, c = copyTop;
        while (o) {
            if (o.type() == pugi::node_element)
                copyOf[KeyOf(o)] = c;
            if (o.first_child()) {
                o = o.first_child();
                c = c.first_child();
                continue;
            }
            // Climbs until a next sibling exists, stopping at the top so the walk never leaves its
            // subtree.
            while (o && o != element && !o.next_sibling()) {
                o = o.parent();
                c = c.parent();
            }
            if (!o || o == element)
                break;
            o = o.next_sibling();
            c = c.next_sibling();
        }
    }
    auto copied = [&](pugi::xml_node n) -> pugi::xml_node {
        auto it = copyOf.find(KeyOf(n));
        return it == copyOf.end() ? pugi::xml_node() : it->second;
    };
    // A top element's own condition, rotation and visibility are applied only when requested; its
    // descendants always get them.
    auto placementApplies = [&](pugi::xml_node n) {
        return !topKeys.count(KeyOf(n)) || options.IncludeOwnPlacement;
    };

    for (const TextBinding& t : movie.Texts) {
        auto v = state.Variables.find(t.Variable);
        pugi::xml_node c = copied(t.Carrier);
        if (v == state.Variables.end() || !c)
            continue;
        // The carrier's children are replaced by one text node holding the value; a variable with
        // no value leaves the original text.
        while (c.first_child())
            c.remove_child(c.first_child());
        c.append_child(pugi::node_pcdata).set_value(v->second.c_str());
    }
    for (const auto& [target, anims] : movie.Animations) {
        // Animations are not gated by placementApplies. They run before clips, so a clip rotation
        // wraps the animated transform.
        for (const auto& [key, c] : copyOf) {
            if (key == target)
                ApplyAnimations(anims, state.Time, c);
        }
    }
    for (const Condition& cond : movie.Conditions) {
        pugi::xml_node c = copied(cond.Element);
        if (c && placementApplies(cond.Element) && !cond.Holds(state.Variable(cond.Variable)))
            Hide(c);
    }
    for (const auto& [id, clip] : state.Clips) {
        auto it = movie.ById.find(id);
        if (it == movie.ById.end())
            continue;
        pugi::xml_node c = copied(it->second);
        if (!c || !placementApplies(it->second) || it->second == movie.Root)
            continue;
        // fmod keeps the sign: 720 leaves 0 and writes nothing, while -90 and 360.5 leave -90 and
        // 0.5 and are written with their full angle.
        if (clip.Rotation && std::fmod(*clip.Rotation, 360.0) != 0)
            SetAttr(c, "transform",
                    RotatedTransform(*clip.Rotation, pivots.PivotOf(it->second),
                                     c.attribute("transform").as_string()));
        // Only an explicit false hides; an unset Visible leaves the element as it is.
        if (clip.Visible && !*clip.Visible)
            Hide(c);
    }
    if (!state.HoverId.empty()) {
        auto it = movie.ById.find(state.HoverId);
        if (it != movie.ById.end()) {
            if (pugi::xml_node c = copied(it->second)) {
                // Only the hovered element's copy gets zm-hover, appended to any classes it
                // already has.
                std::string cls = c.attribute("class").as_string();
                SetAttr(c, "class", cls.empty() ? "zm-hover" : cls + " zm-hover");
            }
        }
    }

    if (!movie.ExternalReferences.empty()) {
        // A default ResourceSet resolves nothing, so without options.Resources every external href
        // is removed. It is built once and shared.
        static const ResourceSet none;
        (options.Resources ? *options.Resources : none).Apply(out.document_element());
    }

    std::ostringstream s;
    // No indentation and no XML declaration.
    out.save(s, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return s.str();
}

} // namespace zentrik::movie
