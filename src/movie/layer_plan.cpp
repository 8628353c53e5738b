// The layer plan: how a movie splits into runs of elements nobody changes and dynamic layers,
// and what a dynamic layer's picture depends on, so it is redrawn only when that changes.
#include "movie/layered_renderer_p.h"
#include "movie/xml_walk_p.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace zentrik::movie {

namespace {

pugi::xml_node NodeOf(NodeKey key)
{
    // Rebuilds a node handle from the pointer that a NodeKey stores.
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(key)));
}

bool IsInside(pugi::xml_node n, pugi::xml_node top)
{
    // Counts `top` itself as inside; a null `n` is never inside.
    for (; n; n = n.parent())
        if (n == top)
            return true;
    return false;
}

} // namespace

bool LayeredRenderer::PlanMatches(const MovieState& state) const
{
    if (!planned_)
        return false;
    // The plan stays valid while each clip the state names is already planned or names no element.
    // A new id that does resolve forces a rebuild, since its element must become dynamic. Clips
    // that have left the state do not invalidate the plan.
    for (const auto& [id, clip] : state.Clips) {
        if (!planClips_.count(id) && movie_->ById.count(id))
            return false;
    }
    return true;
}

void LayeredRenderer::BuildPlan(const MovieState& state)
{
    const MovieDocument& m = *movie_;
    // Clearing shown_ makes the next ChangedAreas see a size mismatch and redraw the whole frame,
    // whenever the new plan has any layer.
    layers_.clear();
    shown_.clear();
    layerNodes_.clear();
    planClips_.clear();
    planned_ = true;

    std::vector<pugi::xml_node> dynamic;
    for (const TextBinding& t : m.Texts)
        dynamic.push_back(t.Element);
    for (const Condition& c : m.Conditions)
        dynamic.push_back(c.Element);
    // Only clips whose id names an element are planned; the others neither become layers nor count
    // in PlanMatches.
    for (const auto& [id, clip] : state.Clips) {
        auto it = m.ById.find(id);
        if (it == m.ById.end())
            continue;
        planClips_.insert(id);
        dynamic.push_back(it->second);
    }
    // When commands are hover styled, every command element depends on the pointer and is dynamic
    // too.
    if (m.HoverStyled)
        for (const CommandTarget& c : m.Commands)
            dynamic.push_back(c.Element);

    bool fallback = false;
    std::vector<pugi::xml_node> candidates;
    // LayerNodeFor picks the node each element is layered by, and it may set `fallback`. If any
    // call sets it, the whole document becomes one dynamic layer rooted at Root.
    for (pugi::xml_node n : dynamic)
        candidates.push_back(movie_->LayerNodeFor(n, fallback));
    // Animated elements.
    ForEachElement(m.Root, [&](pugi::xml_node n) {
        if (m.Animations.count(KeyOf(n)))
            candidates.push_back(movie_->LayerNodeFor(n, fallback));
    });
    if (fallback) {
        auto layer = std::make_unique<Layer>();
        layer->Dynamic = true;
        layer->Node = m.Root;
        layers_.push_back(std::move(layer));
        layerNodes_.insert(KeyOf(m.Root));
        return;
    }
    // Outermost only: an element inside another changing element is redrawn with it.
    std::unordered_set<NodeKey> all;
    for (pugi::xml_node n : candidates)
        all.insert(KeyOf(n));
    std::unordered_set<NodeKey> containsDynamic;
    // A candidate with another candidate among its ancestors below the root is dropped. For
    // example, with g1 and a t inside g1, only g1 stays. Each kept candidate marks all its
    // ancestors as containing dynamic content.
    for (pugi::xml_node n : candidates) {
        bool nested = false;
        for (pugi::xml_node p = n.parent(); p && p != m.Root; p = p.parent())
            if (all.count(KeyOf(p)))
                nested = true;
        if (nested)
            continue;
        layerNodes_.insert(KeyOf(n));
        for (pugi::xml_node p = n.parent(); p && p != m.Root; p = p.parent())
            containsDynamic.insert(KeyOf(p));
    }

    std::unique_ptr<Layer> run;
    // Pushes the open run of static elements as one layer; the next static element starts a new
    // run.
    auto flush = [&] {
        if (run && !run->Nodes.empty())
            layers_.push_back(std::move(run));
        run.reset();
    };
    // Iterative walk in paint order; nesting is bounded by the loader's depth limit.
    struct Frame {
        pugi::xml_node parent;
        pugi::xml_node next;
    };
    // Each stack entry resumes a sibling scan, so elements are visited in document order, which is
    // SVG's paint order.
    std::vector<Frame> stack{{m.Root, m.Root.first_child()}};
    while (!stack.empty()) {
        pugi::xml_node child = stack.back().next;
        if (!child) {
            stack.pop_back();
            continue;
        }
        stack.back().next = child.next_sibling();
        // Text, comments and unrendered elements are skipped without closing the current run.
        if (child.type() != pugi::node_element || !m.IsRendered(child))
            continue;
        // A dynamic element closes the run before it, so static elements before and after it land
        // in separate runs and layer order follows paint order.
        if (layerNodes_.count(KeyOf(child))) {
            flush();
            auto layer = std::make_unique<Layer>();
            layer->Dynamic = true;
            layer->Node = child;
            layer->Id = child.attribute("id").as_string();
            layer->ParentToRoot = ParentToRoot(m, child);
            for (const TextBinding& t : m.Texts) {
                // A binding gives the layer plain text only when its carrier is the element
                // itself. If several bindings match, the last one is kept.
                if (t.Element == child && t.Carrier == child) {
                    layer->Binding = &t;
                    layer->Plain = AnalysePlainText(m, child);
                }
            }
            layers_.push_back(std::move(layer));
        } else if (containsDynamic.count(KeyOf(child))) {
            // An ancestor of a dynamic element joins no layer itself; its children are walked, so
            // each one lands in a run or in its own layer.
            stack.push_back({child, child.first_child()});
        } else {
            if (!run)
                run = std::make_unique<Layer>();
            run->Nodes.push_back(child);
        }
    }
    flush();
}

std::string LayeredRenderer::ContentKey(const Layer& layer, const MovieState& state) const
{
    const MovieDocument& m = *movie_;
    // The key concatenates every state-dependent value inside the layer. Separator bytes stop
    // adjacent values from running together.
    std::string key;
    const pugi::xml_node top = layer.Node;
    for (const TextBinding& t : m.Texts) {
        if (!IsInside(t.Carrier, top))
            continue;
        auto v = state.Variables.find(t.Variable);
        // An unset variable contributes \x01, so it differs from a variable set to an empty
        // string.
        key += v == state.Variables.end() ? std::string("\x01") : v->second;
        key += '\x02';
    }
    for (const Condition& c : m.Conditions) {
        // The layer's own element is skipped here and for clips below; only elements nested inside
        // it contribute.
        if (c.Element != top && IsInside(c.Element, top))
            key += c.Holds(state.Variable(c.Variable)) ? '1' : '0';
    }
    for (const auto& [id, clip] : state.Clips) {
        auto it = m.ById.find(id);
        if (it == m.ById.end() || it->second == top || !IsInside(it->second, top))
            continue;
        // A clip without a rotation counts as 0, and one without a visibility counts as visible.
        key += id + '\x03' + std::to_string(clip.Rotation.value_or(0))
               + (clip.Visible.value_or(true) ? "v" : "h");
    }
    for (const auto& [target, anims] : m.Animations) {
        if (!IsInside(NodeOf(target), top))
            continue;
        for (const Animation& a : anims) {
            // Each animation adds a marker even when it has no value at this time. Values are
            // written by to_string with six decimals.
            key += '\x05';
            if (std::optional<std::vector<double>> v = a.ValueAt(state.Time))
                for (double d : *v)
                    key += std::to_string(d) + ',';
        }
    }
    // Hover matters only when the hovered element is the layer's node or lies inside it.
    if (!state.HoverId.empty()) {
        auto it = m.ById.find(state.HoverId);
        if (it != m.ById.end() && IsInside(it->second, top))
            key += "\x04hover:" + state.HoverId;
    }
    return key;
}

} // namespace zentrik::movie
