// SMIL animations: what an animation element says, and the value it gives at a movie time.
#include "movie/movie_animation_p.h"

#include "movie/svg_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

namespace zentrik::movie {

namespace {

// SMIL clock values: "3s", "500ms", "1.5min", "2h", "4" (seconds).
std::optional<double> ParseClock(std::string_view text)
{
    // The suffix is cut off, and strtod must then consume the rest. "ms" is tested before "s"
    // because it also ends in s. ends() needs text before the suffix, so a bare "s" fails to
    // parse. For example, "1.5min" gives 1.5 * 60 = 90.
    std::string s = Trim(text);
    if (s.empty())
        return std::nullopt;
    double scale = 1;
    auto ends = [&](std::string_view suffix) {
        return s.size() > suffix.size()
               && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends("ms")) {
        scale = 0.001;
        s.resize(s.size() - 2);
    } else if (ends("min")) {
        scale = 60;
        s.resize(s.size() - 3);
    } else if (ends("s")) {
        s.resize(s.size() - 1);
    } else if (ends("h")) {
        scale = 3600;
        s.resize(s.size() - 1);
    }
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v * scale;
}

// The loop also runs at start == size, so the part after the last ';' is kept. Empty parts are
// dropped, so "0;;1;" yields two parts.
std::vector<std::string> SplitSemicolons(std::string_view text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t pos = text.find(';', start);
        if (pos == std::string_view::npos)
            pos = text.size();
        std::string part = Trim(text.substr(start, pos - start));
        if (!part.empty())
            parts.push_back(part);
        start = pos + 1;
    }
    return parts;
}

} // namespace

// Commas count as spaces, so "1,2 3" gives 1, 2, 3. Reading stops at the first token that is not a
// number, keeping what came before; a non-finite value empties the whole result.
std::vector<double> ParseNumbers(std::string_view text)
{
    std::vector<double> out;
    std::string s(text);
    for (char& ch : s)
        if (ch == ',')
            ch = ' ';
    std::istringstream in(s);
    double v;
    while (in >> v) {
        if (!std::isfinite(v))
            return {};
        out.push_back(v);
    }
    return out;
}

// Only transform animations of type rotate, translate or scale (translate when type is missing)
// and opacity animations are accepted. values wins over from/to, and any value entry without
// numbers rejects the element. dur must be a positive clock, and begin a clock (0s when missing).
// repeatCount "indefinite" means infinity, while anything unparsable or non-positive means 1.
std::optional<Animation> ParseAnimation(const MovieDocument& m, pugi::xml_node a)
{
    std::string_view name = m.LocalName(a);
    Animation anim;
    std::string attr = a.attribute("attributeName").as_string();
    if (name == "animateTransform" && attr == "transform") {
        std::string type = a.attribute("type").as_string("translate");
        if (type == "rotate")
            anim.Effect = Animation::Kind::Rotate;
        else if (type == "translate")
            anim.Effect = Animation::Kind::Translate;
        else if (type == "scale")
            anim.Effect = Animation::Kind::Scale;
        else
            return std::nullopt;
    } else if (name == "animate" && attr == "opacity") {
        anim.Effect = Animation::Kind::Opacity;
    } else {
        return std::nullopt;
    }
    if (pugi::xml_attribute values = a.attribute("values")) {
        for (const std::string& v : SplitSemicolons(values.as_string())) {
            std::vector<double> nums = ParseNumbers(v);
            if (nums.empty())
                return std::nullopt;
            anim.Keyframes.push_back(std::move(nums));
        }
    } else {
        std::vector<double> from = ParseNumbers(a.attribute("from").as_string());
        std::vector<double> to = ParseNumbers(a.attribute("to").as_string());
        if (from.empty() || to.empty())
            return std::nullopt;
        anim.Keyframes = {std::move(from), std::move(to)};
    }
    // Reached when values holds only empty parts.
    if (anim.Keyframes.empty())
        return std::nullopt;
    std::optional<double> dur = ParseClock(a.attribute("dur").as_string());
    if (!dur || *dur <= 0)
        return std::nullopt;
    anim.Dur = *dur;
    std::string begin = a.attribute("begin").as_string("0s");
    std::optional<double> b = ParseClock(begin);
    if (!b)
        return std::nullopt; // event-based begins never start here
    anim.Begin = *b;
    std::string repeat = Trim(a.attribute("repeatCount").as_string("1"));
    if (repeat == "indefinite") {
        anim.Repeat = std::numeric_limits<double>::infinity();
    } else {
        char* end = nullptr;
        double r = std::strtod(repeat.c_str(), &end);
        anim.Repeat = (end != repeat.c_str() && *end == '\0' && r > 0 && std::isfinite(r)) ? r : 1;
    }
    anim.Freeze = std::string_view(a.attribute("fill").as_string()) == "freeze";
    anim.Additive = std::string_view(a.attribute("additive").as_string()) == "sum";
    return anim;
}

// Infinite for an indefinite repeat.
double Animation::ActiveEnd() const
{
    return Begin + Dur * Repeat;
}

std::optional<std::vector<double>> Animation::ValueAt(double t) const
{
    if (t < Begin || Keyframes.empty())
        return std::nullopt;
    double local = t - Begin;
    double fraction;
    // Past the active end, only a frozen animation keeps a value: the fraction of its last partial
    // repeat. A repeat of 2.5 freezes at 0.5; a whole count freezes at 1, the last keyframe.
    if (local >= Dur * Repeat) {
        if (!Freeze)
            return std::nullopt;
        double whole;
        fraction = std::modf(Repeat, &whole);
        if (fraction == 0)
            fraction = 1;
    } else {
        fraction = std::fmod(local, Dur) / Dur;
    }
    if (Keyframes.size() == 1)
        return Keyframes[0];
    double pos = fraction * static_cast<double>(Keyframes.size() - 1);
    // Capping i at size - 2 lets fraction 1 land on the last keyframe with w = 1. For example,
    // with 3 keyframes and fraction 0.75, pos is 1.5, so i is 1 and w is 0.5, midway between the
    // second and third keyframes.
    size_t i = std::min(static_cast<size_t>(pos), Keyframes.size() - 2);
    double w = pos - static_cast<double>(i);
    const auto& k0 = Keyframes[i];
    const auto& k1 = Keyframes[i + 1];
    size_t n = std::max(k0.size(), k1.size());
    std::vector<double> out(n);
    for (size_t j = 0; j < n; ++j) {
        // Keyframes of different lengths are padded with 0.
        double v0 = j < k0.size() ? k0[j] : 0;
        double v1 = j < k1.size() ? k1[j] : 0;
        out[j] = v0 + (v1 - v0) * w;
    }
    return out;
}

} // namespace zentrik::movie
