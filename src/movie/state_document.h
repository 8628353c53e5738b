// Builds stand-alone SVG documents with the host's changes written into the DOM: the whole
// movie, or one element in its place with just what it needs (root, resources, references,
// the chain of its ancestors).
#pragma once

#include "movie/affine.h"
#include "movie/movie_document.h"
#include "movie/movie_state.h"
#include "movie/resources_p.h"

#include <string>
#include <vector>

namespace zentrik::movie {

class PivotSource {
public:
    virtual ~PivotSource() = default;
    // The pivot of a clip in its parent's user space.
    virtual Point PivotOf(pugi::xml_node element) = 0;
};

struct StateDocumentOptions {
    // Apply the element's own rotation and visibility too (the compositor does that otherwise).
    bool IncludeOwnPlacement = false;
    // The movie's resolved references; without them every outside reference is dropped.
    const ResourceSet* Resources = nullptr;
};

// Elements in paint order; just the movie's root gives the whole document.
std::string BuildStateDocument(const MovieDocument& movie,
                               const std::vector<pugi::xml_node>& elements, const MovieState& state,
                               PivotSource& pivots, const StateDocumentOptions& options);

// The map from the element's parent user space to the root's user space (no host rotations).
Affine ParentToRoot(const MovieDocument& movie, pugi::xml_node element);

// Adds a rotation about `pivot` before (outside) the element's own transform.
std::string RotatedTransform(double degrees, Point pivot, const std::string& ownTransform);

} // namespace zentrik::movie
