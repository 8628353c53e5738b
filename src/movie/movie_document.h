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
    Kind Effect = Kind::Opacity;
    std::vector<std::vector<double>> Keyframes; // evenly spaced over `Dur`
    double Begin = 0;
    double Dur = 0;
    double Repeat = 1; // infinity for "indefinite"
    bool Freeze = false;
    bool Additive = false;

    // Seconds of the whole active span (infinity when it repeats for ever).
    double ActiveEnd() const;
    // The value at movie time `t`, nothing while the animation has no effect.
    std::optional<std::vector<double>> ValueAt(double t) const;
};

struct TextBinding {
    pugi::xml_node Element; // the element carrying the binding attribute
    pugi::xml_node Carrier; // the element whose character content shows the value
    std::string Variable;
    std::string Initial;
};

struct Condition {
    pugi::xml_node Element;
    std::string Variable;
    std::optional<std::string> Value; // nothing: shown while the variable is not empty
    bool Holds(const std::string& current) const
    {
        return Value ? current == *Value : !current.empty();
    }
};

struct CommandTarget {
    pugi::xml_node Element;
    std::string Command;
    std::string Arg;
};

class MovieDocument {
public:
    pugi::xml_document Doc;
    pugi::xml_node Root;
    Rect Stage;              // the viewBox (else 0 0 width height), in user units
    double NaturalWidth = 0; // width and height as declared, CSS pixels
    double NaturalHeight = 0;
    std::string ZmPrefix = "zm:";
    std::string InkscapePrefix = "inkscape:";
    std::string SvgPrefix; // "" when SVG is the default namespace

    std::unordered_map<std::string, pugi::xml_node> ById;
    std::unordered_map<NodeKey, int> PaintIndex; // document order of every element
    std::vector<TextBinding> Texts;
    std::vector<Condition> Conditions;
    std::vector<CommandTarget> Commands; // in paint order
    std::unordered_map<NodeKey, std::vector<Animation>> Animations;
    std::optional<std::pair<std::string, std::string>> Onload;
    bool StyleSheet = false;                    // the movie has a <style> element
    bool HoverStyled = false;                   // a style sheet mentions the hover class
    std::vector<std::string> UnknownAttributes; // our namespace's attributes we do not know
    // Distinct href values that name something outside the document (files, data: URLs). Only
    // the resource resolver turns them into something librsvg may load.
    std::vector<std::string> ExternalReferences;

    // The local SVG name of an element ("" for foreign elements).
    std::string_view LocalName(pugi::xml_node n) const;
    std::string Zm(std::string_view local) const { return ZmPrefix + std::string(local); }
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
    std::shared_ptr<MovieDocument> Movie; // null on failure
    std::string Error;
};

LoadOutcome LoadMovieFile(const std::string& path);
LoadOutcome LoadMovieBytes(std::string_view bytes);

} // namespace zentrik::movie
