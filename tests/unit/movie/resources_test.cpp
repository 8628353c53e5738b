// What a movie may load besides itself: images from inside its Base folder, taken as written,
// regular files only; never a FIFO, a device, a file outside, or another document. Driven
// through zentrik-skin, a real process, so a reference that blocks shows as a time-out instead of
// hanging the tests.
#include <array>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cairo.h>

#include "movie/file_access_p.h"
#include "movie/resources_p.h"
#include "movie_test_util.h"

namespace zentrik::movie::testing {
namespace {

// Writes an opaque 8 x 8 PNG of one colour, with components from 0 to 1. It creates the folder
// first because cases write into sub folders that do not exist yet.
void WritePng(const std::filesystem::path& path, double r, double g, double b)
{
    std::filesystem::create_directories(path.parent_path());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

std::string Base64(const std::string& bytes)
{
    // Standard padded Base64. Each group of up to three bytes gives four characters, so 2 bytes
    // give three characters and one '=', and 1 byte gives two characters and '=='.
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 2]);
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? abc[v & 63] : '=';
    }
    return out;
}

struct ToolResult {
    int status = -1; // 124: timed out
    std::string output;
};

ToolResult RenderWithTool(const std::string& movie, const std::string& png)
{
    ToolResult r;
    // timeout kills the tool after 20 seconds. A reference that blocks, such as a FIFO nobody
    // writes to, then fails its case instead of hanging. 2>&1 puts the tool's messages into output
    // for the failure report.
    std::string cmd = "timeout -s KILL 20 '" + std::string(ZENTRIK_SKIN_TOOL) + "' render '" + movie
                      + "' '" + png + "' --size 20x20 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 512> buf;
    // The pipe is read to its end before pclose, which waits for the process to finish.
    while (size_t n = fread(buf.data(), 1, buf.size(), p))
        r.output.append(buf.data(), n);
    int st = pclose(p);
    // A normal exit gives its exit code, and a death by signal gives 128 plus the signal number.
    // Either way only 0 passes the assertion in the test.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

Frame ReadPng(const std::string& path)
{
    Frame f;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // On failure the Frame stays default-constructed, and the caller's width assertion catches it.
    // Pixels are copied out before the surface that owns them is destroyed.
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        f.Width = cairo_image_surface_get_width(s);
        f.Height = cairo_image_surface_get_height(s);
        f.Stride = cairo_image_surface_get_stride(s);
        const uint8_t* data = cairo_image_surface_get_data(s);
        f.Pixels.assign(data, data + static_cast<size_t>(f.Stride) * f.Height);
    }
    cairo_surface_destroy(s);
    return f;
}

// Whether a case must show the green inside image or leave the centre transparent.
enum class Shows { Inside, Nothing };

// The folder name has URL escapes that, decoded, lead two levels up: to `root`, where an image
// the skin must not reach lies. "x" exists, so the decoded path would resolve.
TEST(Resources, OnlyRegularFilesInsideTheFolderAsWrittenLoad)
{
    TempDir dir;
    const std::filesystem::path root = dir.Path();
    // This red image is what any escape from the folder would reach. It lies at root, outside
    // every skin folder.
    WritePng(root / "secret.png", 1, 0, 0);
    // A second document with an element r. It is copied into the folders so that references to it
    // name a real file.
    std::ofstream(root / "other.svg")
        << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
           "<rect id='r' width='10' height='10' fill='#ff0000'/></svg>";
    // Makes skins/x exist so that the escaped folder name, if decoded, would name a real path.
    std::filesystem::create_directories(root / "skins" / "x");
    const std::filesystem::path folder = root / "skins" / "x%2F..%2F..";
    // Decoded, this one names the root of the file system.
    const std::filesystem::path deep =
        root / "skins" / "x%2F..%2F..%2F..%2F..%2F..%2F..%2F..%2F..%2F..%2F..%2F..%2F..";
    // An ordinary folder: the link and the FIFO are there, where the reference looks.
    const std::filesystem::path plain = root / "skins" / "plain";
    for (const auto& f : {folder, deep, plain}) {
        WritePng(f / "inside.png", 0, 1, 0);
        WritePng(f / "sub" / "inside.png", 0, 1, 0);
        // A link from inside the folder to the red image outside it.
        std::filesystem::create_symlink(root / "secret.png", f / "link.png");
        // A directory link to the folder's parent, for references that climb through it.
        std::filesystem::create_directory_symlink("..", f / "up");
        // A link to a device that can be read without end.
        std::filesystem::create_symlink("/dev/zero", f / "zero.png");
        // Opening a FIFO for reading blocks until a writer appears, which is the case the time-out
        // guards against. The test stops if a FIFO cannot be made.
        ASSERT_EQ(mkfifo((f / "fifo.png").c_str(), 0600), 0);
        std::filesystem::copy_file(root / "other.svg", f / "other.svg");
    }
    const std::string redSvg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                               "<rect width='10' height='10' fill='#ff0000'/></svg>";
    struct Case {
        const char* name;
        std::filesystem::path folder;
        std::string element;
        Shows shows;
    } cases[] = {
        {"an image inside", folder, "<image href='inside.png'", Shows::Inside},
        {"in a subfolder", folder, "<image href='sub/../sub/inside.png'", Shows::Inside},
        {"escapes in the reference are decoded", folder, "<image href='%69nside.png'",
         Shows::Inside},
        {"xlink:href", folder, "<image xlink:href='inside.png'", Shows::Inside},
        {"where the decoded folder name would lead", folder, "<image href='secret.png'",
         Shows::Nothing},
        {"up and out", folder, "<image href='../../secret.png'", Shows::Nothing},
        {"escaped dots", folder, "<image href='%2E%2E/%2E%2E/secret.png'", Shows::Nothing},
        {"absolute path", folder, "<image href='" + (root / "secret.png").string() + "'",
         Shows::Nothing},
        {"file URL", folder, "<image href='file://" + (root / "secret.png").string() + "'",
         Shows::Nothing},
        {"a link out", folder, "<image href='link.png'", Shows::Nothing},
        {"a folder link out", folder, "<image href='up/up/secret.png'", Shows::Nothing},
        {"a FIFO", plain, "<image href='fifo.png'", Shows::Nothing},
        {"a FIFO, escaped", plain, "<image href='fif%6F.png'", Shows::Nothing},
        {"a link to a device", plain, "<image href='zero.png'", Shows::Nothing},
        {"a link out of an ordinary folder", plain, "<image href='link.png'", Shows::Nothing},
        {"an image in an ordinary folder", plain, "<image href='inside.png'", Shows::Inside},
        {"a device under a folder decoding to /", deep, "<image href='/dev/zero'", Shows::Nothing},
        {"a link to a device under a folder decoding to /", deep, "<image href='zero.png'",
         Shows::Nothing},
        {"a FIFO under a folder decoding to /", deep, "<image href='fifo.png'", Shows::Nothing},
        {"another document's element", folder, "<use href='other.svg#r'", Shows::Nothing},
        {"another document as an image", folder, "<image href='other.svg'", Shows::Nothing},
        {"an embedded SVG document", folder,
         "<image href='data:image/svg+xml;base64," + Base64(redSvg) + "'", Shows::Nothing},
        {"network", folder, "<image href='http://127.0.0.1:9/x.png'", Shows::Nothing},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own numbered movie into its folder, so no case reads another case's
        // file.
        std::string movie = (c.folder / ("m" + std::to_string(++n) + ".ksn")).string();
        // The element string is left open. Size and closing tag are added here, so the element
        // covers the whole 10 x 10 view box and, at 20 x 20, the probe at 10, 10.
        std::ofstream(movie) << "<svg xmlns='http://www.w3.org/2000/svg' "
                                "xmlns:xlink='http://www.w3.org/1999/xlink' viewBox='0 0 10 10'>"
                             << c.element << " width='10' height='10'/></svg>";
        std::string png = dir.Path("out.png");
        // A PNG left over from the previous case must not stand in for this one.
        std::filesystem::remove(png);
        ToolResult r = RenderWithTool(movie, png);
        // The tool must succeed even when it refuses a reference. A refusal shows only as empty
        // pixels.
        ASSERT_EQ(r.status, 0) << r.output;
        Frame f = ReadPng(png);
        ASSERT_EQ(f.Width, 20);
        if (c.shows == Shows::Inside)
            EXPECT_TRUE(IsColour(f, 10, 10, 0, 255, 0));
        else
            EXPECT_TRUE(IsClear(f, 10, 10)) << "drew something";
    }
}

TEST(Resources, ResolverTakesOnlyCheckedImages)
{
    TempDir dir;
    WritePng(dir.Path() / "a.png", 0, 0, 1);
    // The folder given to the resolver comes from CanonicalResourceFolder. The last lines of this
    // test show which folders it refuses.
    std::optional<std::string> folder = CanonicalResourceFolder(dir.Path().string());
    ASSERT_TRUE(folder);
    ResolvedReference png = ResolveReference("a.png", folder);
    // A resolved reference carries either a data URL or an Error text.
    ASSERT_TRUE(png.DataUrl) << png.Error;
    EXPECT_EQ(png.DataUrl->rfind("data:image/png;base64,", 0), 0u);
    // With no folder at all, an embedded image is still accepted and comes back unchanged.
    EXPECT_EQ(ResolveReference(*png.DataUrl, std::nullopt).DataUrl, png.DataUrl)
        << "an embedded image is re-encoded as it was";

    // An image whose header promises more pixels than we decode.
    std::string big = "\x89PNG\r\n\x1a\n" + std::string("\0\0\0\x0dIHDR", 8)
                      + std::string("\0\0\x10\0\0\0\x10\0\x08\x06\0\0\0", 13);
    // The same bytes are tried as a file here and, in the last case, as an embedded data URL.
    dir.Write("big.png", big);
    dir.Write("text.png", "not an image at all");
    struct Case {
        std::string reference;
        std::optional<std::string> folder;
        const char* says;
    } cases[] = {
        {"big.png", folder, "4096 x 4096"},
        {"text.png", folder, "not a PNG or JPEG"},
        {"a.png", std::nullopt, "Base is not set"},
        {"a.png#frag", folder, "other documents"},
        {"a.png?x=1", folder, "query"},
        {"a%00.png", folder, "NUL"},
        {"ftp://host/a.png", folder, "only files inside"},
        {"data:image/png;base64," + Base64(big), folder, "4096 x 4096"},
    };
    // Each case must resolve to no data URL and to an Error that names the reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        ResolvedReference r = ResolveReference(c.reference, c.folder);
        EXPECT_FALSE(r.DataUrl);
        EXPECT_NE(r.Error.find(c.says), std::string::npos) << r.Error;
    }
    // Three folders are refused: the root, a relative path and a path naming a file.
    EXPECT_FALSE(CanonicalResourceFolder("/")) << "the root would admit every file";
    EXPECT_FALSE(CanonicalResourceFolder("relative/folder"));
    EXPECT_FALSE(CanonicalResourceFolder(dir.Path("a.png")));
}

TEST(Resources, AMovieNamingOtherDocumentsIsRefusedWithAReason)
{
    TempDir dir;
    const std::string head = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>";
    struct Case {
        const char* name;
        std::string body;
        const char* says;
    } cases[] = {
        {"XInclude",
         "<g xmlns:xi='http://www.w3.org/2001/XInclude'><xi:include href='/etc/passwd' "
         "parse='text'/></g>",
         "XInclude"},
        {"style sheet import", "<style>@import url(other.css);</style>", "import"},
        {"style sheet import, any case", "<style>@IMPORT 'other.css';</style>", "import"},
        {"escapes in a style sheet", "<style>rect { fill: u\\72l(other.svg#r) }</style>",
         "escapes"},
        {"escapes in a property", "<rect fill='u\\72l(other.svg#r)' width='1' height='1'/>",
         "escapes"},
        {"paint from another document", "<rect fill='url(other.svg#g)' width='1' height='1'/>",
         "url()"},
        {"paint from a data: document",
         "<rect style='fill:URL(data:image/svg+xml,x#g)' width='1' height='1'/>", "url()"},
        {"a filter from a style sheet", "<style>rect { filter: url('f.svg#f') }</style>", "url()"},
    };
    // A new Player per case, so that one refusal cannot carry over into the next load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player p;
        p.LoadMovie(0, dir.Write("m.svg", head + c.body + "</svg>"));
        // A refused movie stays below 100 per cent loaded, and LoadError names the construct it
        // refused.
        EXPECT_LT(p.PercentLoaded(), 100);
        EXPECT_NE(p.LoadError().find(c.says), std::string::npos) << p.LoadError();
    }
    // References within the same document, url(#g) in a style sheet and quoted in an attribute,
    // must still load fully.
    Player p;
    p.LoadMovie(0, dir.Write("ok.svg", head
                                           + "<defs><linearGradient id='g'/></defs><style>rect { "
                                             "fill: url(#g) }</style><rect fill=\"url('#g')\" "
                                             "width='1' height='1'/></svg>"));
    EXPECT_EQ(p.PercentLoaded(), 100) << p.LoadError();
}

} // namespace
} // namespace zentrik::movie::testing
