// The work a movie may ask of the renderer, estimated at load so that a movie that would freeze
// the GUI thread is refused with a reason instead of drawn.
//
// Estimates are in microseconds of drawing at 512 x 512 pixels on a slow desktop machine,
// measured per kind of work (bench/movie prints the real costs next to a shipped skin's):
// an element, a path's segments (cairo's cost grows with the square of a self-crossing path's
// length), a text's characters (so does librsvg's layout of one text), an image, each filter
// primitive application (librsvg filters whole-canvas surfaces), with <use>, clip paths, masks,
// patterns, markers and feImage counted for every place that draws them. Two budgets:
// - drawing the whole movie once (at load and on every resize): kMaxDrawMicros;
// - what a change redraws (the layers of bound texts, conditions, hover-styled buttons and
//   animated elements): kMaxChangeMicros, so a frame stays well under 100 ms.
#pragma once

#include <optional>
#include <string>

namespace zentrik::movie {

class MovieDocument;

inline constexpr double kMaxDrawMicros = 600000;
inline constexpr double kMaxChangeMicros = 40000;
inline constexpr std::size_t kMaxBoundTexts = 64;
inline constexpr std::size_t kMaxConditions = 64;
inline constexpr std::size_t kMaxAnimatedElements = 64;
inline constexpr std::size_t kMaxCommands = 256;
inline constexpr std::size_t kMaxExternalReferences = 64;
inline constexpr std::size_t kMaxStyleSheetBytes = 64u << 10;
inline constexpr int kMaxReferenceDepth = 16;

struct CostEstimate {
    double DrawMicros = 0;   // the whole movie once
    double ChangeMicros = 0; // everything a change may redraw
};

// The estimate, or why the movie is refused (a limit exceeded, references in a cycle).
std::optional<std::string> CheckBudget(const MovieDocument& movie,
                                       CostEstimate* estimate = nullptr);

} // namespace zentrik::movie
