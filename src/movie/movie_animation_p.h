// Reading a movie's SMIL animations and the number lists their values are written in.
#pragma once

#include "movie/movie_document.h"

#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

namespace zentrik::movie {

// Numbers separated by blanks or commas; empty when one of them is not finite.
std::vector<double> ParseNumbers(std::string_view text);

// The animation an <animate> or <animateTransform> element describes, nothing when it is not one
// this player runs (other attributes, event-based begins, malformed values).
std::optional<Animation> ParseAnimation(const MovieDocument& m, pugi::xml_node a);

} // namespace zentrik::movie
