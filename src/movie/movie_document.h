// A movie file read, checked and indexed: the DOM the player changes and the facts the layer
// planner needs (clips by id, bound texts, conditions, commands, animations).
#pragma once

#include "movie/affine.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zentrik::movie {

inline constexpr std::size_t kMaxMovieBytes = 8u << 20;
// Parsing and indexing cost about 10 us an element: 20000 stay well under a second.
inline constexpr std::size_t kMaxElements = 20000;
inline constexpr int kMaxDepth = 100;

using NodeKey = const void*;
inline NodeKey KeyOf(pugi::xml_node n)
{
    return n.internal_object();
}

struct Animation {
    enum class Kind { Rotate, Translate, Scale, Opacity };
    Kind kind = Kind::Opacity;
    std::vector<std::vector<double>> keyframes; // evenly spaced over `dur`
    double begin = 0;
    double dur = 0;
    double repeat = 1; // infinity for "indefinite"
    bool freeze = false;
    bool additive = false;

    // Seconds of the whole active span (infinity when it repeats for ever).
    double ActiveEnd() const;
    // The value at movie time `t`, nothing while the animation has no effect.
    std::optional<std::vector<double>> ValueAt(double t) const;
};

struct TextBinding {
    pugi::xml_node element; // the element carrying the binding attribute
    pugi::xml_node carrier; // the element whose character content shows the value
    std::string variable;
    std::string initial;
};

struct Condition {
    pugi::xml_node element;
    std::string variable;
    std::optional<std::string> value; // nothing: shown while the variable is not empty
    bool Holds(const std::string& current) const
    {
        return value ? current == *value : !current.empty();
    }
};

struct CommandTarget {
    pugi::xml_node element;
    std::string command;
    std::string arg;
};

class MovieDocument {
public:
    pugi::xml_document doc;
    pugi::xml_node root;
    Rect stage;              // the viewBox (else 0 0 width height), in user units
    double naturalWidth = 0; // width and height as declared, CSS pixels
    double naturalHeight = 0;
    std::string zmPrefix = "zm:";
    std::string inkscapePrefix = "inkscape:";
    std::string svgPrefix; // "" when SVG is the default namespace

    std::unordered_map<std::string, pugi::xml_node> byId;
    std::unordered_map<NodeKey, int> paintIndex; // document order of every element
    std::vector<TextBinding> texts;
    std::vector<Condition> conditions;
    std::vector<CommandTarget> commands; // in paint order
    std::unordered_map<NodeKey, std::vector<Animation>> animations;
    std::optional<std::pair<std::string, std::string>> onload;
    bool styleSheet = false;                    // the movie has a <style> element
    bool hoverStyled = false;                   // a style sheet mentions the hover class
    std::vector<std::string> unknownAttributes; // our namespace's attributes we do not know
    // Distinct href values that name something outside the document (files, data: URLs). Only
    // the resource resolver turns them into something librsvg may load.
    std::vector<std::string> externalReferences;

    // The local SVG name of an element ("" for foreign elements).
    std::string_view LocalName(pugi::xml_node n) const;
    std::string Zm(std::string_view local) const { return zmPrefix + std::string(local); }
    // Elements that paint (or hold painting children) by their kind.
    bool IsRendered(pugi::xml_node n) const;
    // Rendered, and so are all its ancestors: it shows where it stands (not inside <defs>, a
    // <symbol>, a <clipPath>...).
    bool IsDrawn(pugi::xml_node n) const;
    // The element drawn as one layer when `n` changes: `n` itself, or the outermost ancestor whose
    // children cannot be drawn apart (group effects, <switch>, <svg>, <text>). The root, with
    // `fallback` set, when `n` is not drawn where it stands.
    pugi::xml_node LayerNodeFor(pugi::xml_node n, bool& fallback) const;
    // Initial text of a bound variable, nothing when no text shows it.
    std::optional<std::string> InitialValue(const std::string& variable) const;
    // Serialised without declaration or doctype, ready for librsvg.
    std::string Serialize() const;
};

struct LoadOutcome {
    std::shared_ptr<MovieDocument> movie; // null on failure
    std::string error;
};

LoadOutcome LoadMovieFile(const std::string& path);
LoadOutcome LoadMovieBytes(std::string_view bytes);

} // namespace zentrik::movie
