/*
 * Checks a parsed movie for references to other documents and turns its outside image references
 * into self-contained data: URLs. CheckReferences walks the whole tree and rejects XInclude, style
 * sheet imports, CSS escapes and any url() that does not start with '#', testing the same
 * attribute and sheet text that librsvg will parse. ResourceSet resolves each of the movie's
 * ExternalReferences once: a data: URL is decoded, anything else must be a plain or file: path
 * that is read through ReadInsideFolder. In both cases the bytes must be a PNG or JPEG within the
 * size limits, and they are re-encoded as a base64 data: URL. Apply and Serialize then write those
 * URLs into href attributes and remove every href that did not resolve, so the renderer never
 * fetches anything itself.
 */
#include "movie/resources_p.h"

#include "movie/file_access_p.h"
#include "movie/movie_document.h"
#include "movie/xml_walk_p.h"
#include "platform/posix/text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <glib.h>
#include <memory>
#include <sstream>

namespace zentrik::movie {

using platform::StartsWithNoCase;

namespace {

constexpr std::string_view kXIncludeNs = "http://www.w3.org/2001/XInclude";

// Positions just past every "url(" in any case.
template <typename Visit>
bool ForEachUrl(std::string_view text, Visit&& visit)
{
    // Tries every offset, because "url(" may follow any character and may be in any case. Stops at
    // the first call to visit that returns false, and then returns false too.
    for (size_t i = 0; i + 4 <= text.size(); ++i) {
        if (StartsWithNoCase(text.substr(i), "url(") && !visit(text.substr(i + 4)))
            return false;
    }
    return true;
}

// Whether the url( argument starting `rest` names an element of this document.
bool LocalUrl(std::string_view rest)
{
    size_t i = 0;
    // Skips CSS white space and at most one opening quote, so url( "#a") and url('#a') count as
    // local while url(a.png) and url("") do not.
    while (i < rest.size()
           && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\n' || rest[i] == '\r'
               || rest[i] == '\f'))
        ++i;
    if (i < rest.size() && (rest[i] == '"' || rest[i] == '\''))
        ++i;
    return i < rest.size() && rest[i] == '#';
}

// CSS as librsvg reads it: a style sheet, or a value of an attribute without a namespace (its
// style attribute and presentation attributes); our checks must see what its parser sees.
std::optional<std::string> CheckCss(std::string_view css, bool sheet, const std::string& where)
{
    // CSS escapes could spell "url(" or "@import" past any scan of ours.
    if (css.find('\\') != std::string_view::npos
        && (sheet || css.find('(') != std::string_view::npos))
        return "CSS escapes (\\) are not accepted (" + where + ")";
    if (sheet) {
        for (size_t i = 0; i + 7 <= css.size(); ++i)
            if (StartsWithNoCase(css.substr(i), "@import"))
                return "style sheets may not import other style sheets (" + where + ")";
    }
    // Stays empty when every url() is local; otherwise it holds the reason for the first url()
    // that is not.
    std::optional<std::string> why;
    ForEachUrl(css, [&](std::string_view rest) {
        if (LocalUrl(rest))
            return true;
        why = "url() may only name an element of the movie itself, as url(#id) (" + where + ")";
        return false;
    });
    return why;
}

std::string PercentDecode(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        // Decodes only a '%' followed by two hex digits in either case, so "%4A" and "%4a" both
        // become 'J'. A stray "%", "%4" or "%zz" is copied as written.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::uint32_t BigEndian32(const std::string& b, size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24
           | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16
           | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8
           | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The image's type and size from its header; only PNG and JPEG are drawn.
std::optional<std::string> ImageType(const std::string& b, long& width, long& height,
                                     std::string& error)
{
    // A PNG needs 24 bytes: the 8-byte signature, the length of the first chunk, the "IHDR" tag at
    // offset 12, then the width and height as big-endian 32-bit values at offsets 16 and 20.
    static const std::string png = "\x89PNG\r\n\x1a\n";
    if (b.size() >= 24 && b.compare(0, png.size(), png) == 0 && b.compare(12, 4, "IHDR") == 0) {
        width = BigEndian32(b, 16);
        height = BigEndian32(b, 20);
        return "image/png";
    }
    if (b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF
        && static_cast<unsigned char>(b[1]) == 0xD8) {
        // Walk the segments to the frame header.
        size_t i = 2;
        // Each segment is 0xFF, a marker byte, then a 2-byte big-endian length that counts itself,
        // so the next segment begins at i + 2 + len. Extra 0xFF fill bytes are stepped over one at
        // a time.
        while (i + 4 <= b.size()) {
            if (static_cast<unsigned char>(b[i]) != 0xFF)
                break;
            unsigned marker = static_cast<unsigned char>(b[i + 1]);
            if (marker == 0xFF) {
                ++i;
                continue;
            }
            size_t len = static_cast<size_t>(static_cast<unsigned char>(b[i + 2])) << 8
                         | static_cast<unsigned char>(b[i + 3]);
            // The start-of-frame markers are 0xC0 to 0xCF except 0xC4, 0xC8 and 0xCC. Their header
            // holds a precision byte and then the height and width at i+5 and i+7.
            bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                         && marker != 0xCC;
            if (frame && i + 9 <= b.size()) {
                height = static_cast<long>(static_cast<unsigned char>(b[i + 5])) << 8
                         | static_cast<unsigned char>(b[i + 6]);
                width = static_cast<long>(static_cast<unsigned char>(b[i + 7])) << 8
                        | static_cast<unsigned char>(b[i + 8]);
                return "image/jpeg";
            }
            // The walk stops at start of scan, where entropy-coded data follows, and at a length
            // below 2, which would not advance. It also stops when fewer than four bytes remain.
            if (marker == 0xDA || len < 2)
                break;
            i += 2 + len;
        }
        error = "a JPEG image without a frame header";
        return std::nullopt;
    }
    error = "not a PNG or JPEG image";
    return std::nullopt;
}

ResolvedReference DataUrlOf(const std::string& bytes)
{
    long w = 0, h = 0;
    std::string error;
    std::optional<std::string> type = ImageType(bytes, w, h, error);
    if (!type)
        return {std::nullopt, error};
    // Each side and the product must lie within kMaxImagePixels, so a 1 x N strip is held to the
    // same pixel count as a square.
    if (w <= 0 || h <= 0 || w > kMaxImagePixels || h > kMaxImagePixels || w * h > kMaxImagePixels)
        return {std::nullopt, "an image of " + std::to_string(w) + " x " + std::to_string(h)
                                  + " pixels (at most " + std::to_string(kMaxImagePixels)
                                  + " pixels)"};
    // GLib allocates the encoded text; the unique_ptr frees it with g_free once it has been copied
    // into the returned string.
    std::unique_ptr<gchar, decltype(&g_free)> b64(
        g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
    return {"data:" + *type + ";base64," + b64.get(), {}};
}

ResolvedReference DecodeDataUrl(std::string_view url)
{
    // Expects url to start with "data:" (ResolveReference checks this first): the media type and
    // parameters lie between those five characters and the first comma.
    size_t comma = url.find(',');
    if (comma == std::string_view::npos)
        return {std::nullopt, "a malformed data: URL"};
    std::string_view meta = url.substr(5, comma - 5);
    std::string_view payload = url.substr(comma + 1);
    // Drops any fragment, since an image URL has no use for it.
    if (size_t hash = payload.find('#'); hash != std::string_view::npos)
        payload = payload.substr(0, hash);
    // Limits the text to the base64 length of the largest allowed resource plus 4096 characters of
    // slack, before any decoding work is done.
    if (payload.size() > kMaxResourceBytes / 3 * 4 + 4096)
        return {std::nullopt,
                "a data: URL of more than " + std::to_string(kMaxResourceBytes >> 20) + " MiB"};
    std::string data = PercentDecode(payload);
    // Base64 is recognised only when ";base64", in any case, ends the parameters. Otherwise the
    // percent-decoded payload is taken as the image bytes directly.
    bool base64 = meta.size() >= 7 && StartsWithNoCase(meta.substr(meta.size() - 7), ";base64");
    if (base64) {
        // White space is removed before decoding, because data: URLs in documents are often
        // wrapped across lines.
        data.erase(
            std::remove_if(data.begin(), data.end(),
                           [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
            data.end());
        gsize len = 0;
        std::unique_ptr<guchar, decltype(&g_free)> raw(g_base64_decode(data.c_str(), &len),
                                                       &g_free);
        data.assign(reinterpret_cast<const char*>(raw.get()), len);
    }
    return DataUrlOf(data);
}

} // namespace

std::string StyleSheetText(pugi::xml_node style)
{
    // Joins only text and CDATA children, so comments and elements inside <style> add nothing to
    // the sheet that is checked.
    std::string text;
    for (pugi::xml_node c : style.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return text;
}

bool IsHrefAttribute(std::string_view name)
{
    // Matches "href" and any prefixed form such as "xlink:href", but not a bare ":href".
    return name == "href" || (name.size() > 5 && name.substr(name.size() - 5) == ":href");
}

std::optional<std::string> CheckReferences(const MovieDocument& movie)
{
    // A pre-order walk without recursion. It goes down to the first child when there is one;
    // otherwise it climbs until an ancestor below Root has a next sibling, and ends on reaching
    // Root.
    for (pugi::xml_node n = movie.Root; n;) {
        if (n.type() == pugi::node_element) {
            std::string where = std::string("<") + n.name() + ">";
            for (pugi::xml_attribute a : n.attributes()) {
                std::string_view name = a.name();
                // A namespace declaration that binds the XInclude namespace refuses the movie,
                // whatever prefix it uses and whether or not any element uses it.
                if ((name == "xmlns" || name.rfind("xmlns:", 0) == 0) && a.value() == kXIncludeNs)
                    return "XInclude is not supported (" + where + ")";
                // Attributes without a prefix are the ones librsvg reads as CSS (style and
                // presentation attributes), so only they are checked as CSS values.
                if (name.find(':') == std::string_view::npos)
                    if (auto why = CheckCss(a.value(), false, std::string(name) + " of " + where))
                        return why;
            }
            std::string_view name = n.name();
            // Matches <style> with or without a prefix; its text is checked as a whole sheet,
            // @import included.
            if (name == "style" || (name.size() > 6 && name.substr(name.size() - 6) == ":style"))
                if (auto why = CheckCss(StyleSheetText(n), true, where))
                    return why;
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != movie.Root && !n.next_sibling())
            n = n.parent();
        if (!n || n == movie.Root)
            break;
        n = n.next_sibling();
    }
    return std::nullopt;
}

ResolvedReference ResolveReference(std::string_view reference,
                                   const std::optional<std::string>& canonicalFolder)
{
    std::string_view ref = reference;
    // Trims control characters and spaces from both ends, so " data:..." is still treated as a
    // data: URL.
    while (!ref.empty() && static_cast<unsigned char>(ref.front()) <= ' ')
        ref.remove_prefix(1);
    while (!ref.empty() && static_cast<unsigned char>(ref.back()) <= ' ')
        ref.remove_suffix(1);
    if (StartsWithNoCase(ref, "data:"))
        return DecodeDataUrl(ref);

    // A scheme: only file:, naming an absolute path.
    size_t colon = ref.find(':');
    size_t slash = ref.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        if (!StartsWithNoCase(ref, "file://"))
            return {std::nullopt, "only files inside the movie's folder and data: URLs load"};
        ref.remove_prefix(7);
        if (StartsWithNoCase(ref, "localhost/"))
            ref.remove_prefix(9);
        if (ref.empty() || ref[0] != '/')
            return {std::nullopt, "a file: URL that names no local path"};
    }
    if (ref.find('#') != std::string_view::npos)
        return {std::nullopt, "parts of other documents are not loaded"};
    if (ref.find('?') != std::string_view::npos)
        return {std::nullopt, "a reference with a query"};
    if (ref.empty())
        return {std::nullopt, "an empty reference"};
    std::string path = PercentDecode(ref);
    if (path.find('\0') != std::string::npos)
        return {std::nullopt, "a reference with a NUL character"};
    // data: URLs are handled before this point, so they still load when no Base is set; every
    // other reference needs the folder.
    if (!canonicalFolder)
        return {std::nullopt, "no folder to load files from (Base is not set)"};
    if (path[0] != '/')
        path = *canonicalFolder + "/" + path;
    // ReadInsideFolder receives both the canonical folder and the path, with kMaxResourceBytes as
    // the limit; its error text is passed on unchanged.
    FileRead read = ReadInsideFolder(*canonicalFolder, path, kMaxResourceBytes);
    if (!read.Bytes)
        return {std::nullopt, read.Error};
    return DataUrlOf(*read.Bytes);
}

ResourceSet::ResourceSet(const MovieDocument& movie, const std::string& baseFolder)
{
    // A movie without outside references never resolves its Base folder at all.
    if (movie.ExternalReferences.empty())
        return;
    std::optional<std::string> folder = CanonicalResourceFolder(baseFolder);
    std::size_t total = 0;
    for (const std::string& ref : movie.ExternalReferences) {
        ResolvedReference r = ResolveReference(ref, folder);
        // The limit applies to the encoded size, kMaxResourceTotalBytes / 3 * 4. An image that
        // would pass it is refused, but the total does not grow, so a smaller image listed later
        // can still fit.
        if (r.DataUrl && total + r.DataUrl->size() > kMaxResourceTotalBytes / 3 * 4) {
            r.DataUrl.reset();
            r.Error = "the movie's images together exceed "
                      + std::to_string(kMaxResourceTotalBytes >> 20) + " MiB";
        }
        if (r.DataUrl) {
            total += r.DataUrl->size();
            urls_.emplace(ref, std::move(*r.DataUrl));
        } else {
            // Only the first 200 characters of a reference appear in the problem text, which keeps
            // long data: URLs out of the message.
            problems_.push_back("\"" + ref.substr(0, 200) + "\": " + r.Error);
        }
    }
}

void ResourceSet::Apply(pugi::xml_node top) const
{
    ForEachElement(top, [&](pugi::xml_node n) {
        // The next attribute is taken before the current one may be removed, since removal
        // invalidates `a`.
        for (pugi::xml_attribute a = n.first_attribute(); a;) {
            pugi::xml_attribute next = a.next_attribute();
            std::string_view v = a.value();
            // Every href not starting with '#' is replaced by its data URL or removed, including
            // an empty href, which never resolves.
            if (IsHrefAttribute(a.name()) && (v.empty() || v[0] != '#')) {
                auto it = urls_.find(std::string(v));
                if (it == urls_.end())
                    n.remove_attribute(a);
                else
                    a.set_value(it->second.c_str());
            }
            a = next;
        }
    });
}

std::string ResourceSet::Serialize(const MovieDocument& movie) const
{
    if (movie.ExternalReferences.empty())
        return movie.Serialize();
    // Works on a copy, so the movie document keeps its original references and can be applied
    // again with another ResourceSet.
    pugi::xml_document copy;
    copy.append_copy(movie.Root);
    Apply(copy.document_element());
    std::ostringstream out;
    // Writes raw UTF-8 without an XML declaration, in the same form expected from
    // movie.Serialize().
    copy.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

} // namespace zentrik::movie
