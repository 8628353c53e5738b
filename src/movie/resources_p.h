// What a movie may load besides itself, and the only way it gets loaded. librsvg is never given a
// base to resolve against, so it cannot open a file by itself: before a document reaches it,
// every href that leaves the document is replaced by a data: URL of a PNG or JPEG image that we
// read and checked, or removed. References to other documents (a <use> of another file, an SVG
// image, a style sheet import, XInclude) are not supported; url() may only name elements of the
// movie itself.
#pragma once

#include <cstddef>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zentrik::movie {

class MovieDocument;

inline constexpr std::size_t kMaxResourceBytes = 4u << 20;       // one image file
inline constexpr std::size_t kMaxResourceTotalBytes = 16u << 20; // all of a movie's images
// Decoding takes about 25 ms a megapixel, on every draw of a layer that shows the image.
inline constexpr long kMaxImagePixels = 1024L * 1024L;

// "href" in any namespace (xlink:href under whatever prefix).
bool IsHrefAttribute(std::string_view name);

// The character data of a <style> element: its style sheet.
std::string StyleSheetText(pugi::xml_node style);

// Why the movie's own text references something we will not resolve; nothing when it does not.
std::optional<std::string> CheckReferences(const MovieDocument& movie);

struct ResolvedReference {
    std::optional<std::string> DataUrl; // "data:image/png;base64,..." when it loads
    std::string Error;                  // why it does not
};

// Resolves one href: a data: URL, or a relative or absolute path (percent escapes decoded) read
// from inside `canonicalFolder` (see CanonicalResourceFolder); nothing else loads.
ResolvedReference ResolveReference(std::string_view reference,
                                   const std::optional<std::string>& canonicalFolder);

class ResourceSet {
public:
    // Resolves nothing: every external href is removed.
    ResourceSet() = default;
    // Resolves every external reference of `movie` against `baseFolder` (a path as written, no URL
    // decoding), now, once.
    ResourceSet(const MovieDocument& movie, const std::string& baseFolder);

    // Rewrites the hrefs of every element from `top` down.
    void Apply(pugi::xml_node top) const;
    // The movie serialised with its hrefs rewritten.
    std::string Serialize(const MovieDocument& movie) const;

    // References that did not load, each with its reason.
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    std::unordered_map<std::string, std::string> urls_; // href as written -> data: URL
    std::vector<std::string> problems_;
};

} // namespace zentrik::movie
