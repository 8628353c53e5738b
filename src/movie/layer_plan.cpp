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
    return pugi::xml_node(static_cast<pugi::xml_node_struct*>(const_cast<void*>(key)));
}

bool IsInside(pugi::xml_node n, pugi::xml_node top)
{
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
    for (const auto& [id, clip] : state.clips) {
        if (!planClips_.count(id) && movie_->byId.count(id))
            return false;
    }
    return true;
}

void LayeredRenderer::BuildPlan(const MovieState& state)
{
    const MovieDocument& m = *movie_;
    layers_.clear();
    shown_.clear();
    layerNodes_.clear();
    planClips_.clear();
    planned_ = true;

    std::vector<pugi::xml_node> dynamic;
    for (const TextBinding& t : m.texts)
        dynamic.push_back(t.element);
    for (const Condition& c : m.conditions)
        dynamic.push_back(c.element);
    for (const auto& [id, clip] : state.clips) {
        auto it = m.byId.find(id);
        if (it == m.byId.end())
            continue;
        planClips_.insert(id);
        dynamic.push_back(it->second);
    }
    if (m.hoverStyled)
        for (const CommandTarget& c : m.commands)
            dynamic.push_back(c.element);

    bool fallback = false;
    std::vector<pugi::xml_node> candidates;
    for (pugi::xml_node n : dynamic)
        candidates.push_back(movie_->LayerNodeFor(n, fallback));
    // Animated elements.
    ForEachElement(m.root, [&](pugi::xml_node n) {
        if (m.animations.count(KeyOf(n)))
            candidates.push_back(movie_->LayerNodeFor(n, fallback));
    });
    if (fallback) {
        auto layer = std::make_unique<Layer>();
        layer->dynamic = true;
        layer->node = m.root;
        layers_.push_back(std::move(layer));
        layerNodes_.insert(KeyOf(m.root));
        return;
    }
    // Outermost only: an element inside another changing element is redrawn with it.
    std::unordered_set<NodeKey> all;
    for (pugi::xml_node n : candidates)
        all.insert(KeyOf(n));
    std::unordered_set<NodeKey> containsDynamic;
    for (pugi::xml_node n : candidates) {
        bool nested = false;
        for (pugi::xml_node p = n.parent(); p && p != m.root; p = p.parent())
            if (all.count(KeyOf(p)))
                nested = true;
        if (nested)
            continue;
        layerNodes_.insert(KeyOf(n));
        for (pugi::xml_node p = n.parent(); p && p != m.root; p = p.parent())
            containsDynamic.insert(KeyOf(p));
    }

    std::unique_ptr<Layer> run;
    auto flush = [&] {
        if (run && !run->nodes.empty())
            layers_.push_back(std::move(run));
        run.reset();
    };
    // Iterative walk in paint order; nesting is bounded by the loader's depth limit.
    struct Frame {
        pugi::xml_node parent;
        pugi::xml_node next;
    };
    std::vector<Frame> stack{{m.root, m.root.first_child()}};
    while (!stack.empty()) {
        pugi::xml_node child = stack.back().next;
        if (!child) {
            stack.pop_back();
            continue;
        }
        stack.back().next = child.next_sibling();
        if (child.type() != pugi::node_element || !m.IsRendered(child))
            continue;
        if (layerNodes_.count(KeyOf(child))) {
            flush();
            auto layer = std::make_unique<Layer>();
            layer->dynamic = true;
            layer->node = child;
            layer->id = child.attribute("id").as_string();
            layer->parentToRoot = ParentToRoot(m, child);
            for (const TextBinding& t : m.texts) {
                if (t.element == child && t.carrier == child) {
                    layer->binding = &t;
                    layer->plain = AnalysePlainText(m, child);
                }
            }
            layers_.push_back(std::move(layer));
        } else if (containsDynamic.count(KeyOf(child))) {
            stack.push_back({child, child.first_child()});
        } else {
            if (!run)
                run = std::make_unique<Layer>();
            run->nodes.push_back(child);
        }
    }
    flush();
}

std::string LayeredRenderer::ContentKey(const Layer& layer, const MovieState& state) const
{
    const MovieDocument& m = *movie_;
    std::string key;
    const pugi::xml_node top = layer.node;
    for (const TextBinding& t : m.texts) {
        if (!IsInside(t.carrier, top))
            continue;
        auto v = state.variables.find(t.variable);
        key += v == state.variables.end() ? std::string("\x01") : v->second;
        key += '\x02';
    }
    for (const Condition& c : m.conditions) {
        if (c.element != top && IsInside(c.element, top))
            key += c.Holds(state.Variable(c.variable)) ? '1' : '0';
    }
    for (const auto& [id, clip] : state.clips) {
        auto it = m.byId.find(id);
        if (it == m.byId.end() || it->second == top || !IsInside(it->second, top))
            continue;
        key += id + '\x03' + std::to_string(clip.rotation.value_or(0))
               + (clip.visible.value_or(true) ? "v" : "h");
    }
    for (const auto& [target, anims] : m.animations) {
        if (!IsInside(NodeOf(target), top))
            continue;
        for (const Animation& a : anims) {
            key += '\x05';
            if (std::optional<std::vector<double>> v = a.ValueAt(state.time))
                for (double d : *v)
                    key += std::to_string(d) + ',';
        }
    }
    if (!state.hoverId.empty()) {
        auto it = m.byId.find(state.hoverId);
        if (it != m.byId.end() && IsInside(it->second, top))
            key += "\x04hover:" + state.hoverId;
    }
    return key;
}

} // namespace zentrik::movie
