// Feeds arbitrary bytes to the movie loader and the resource resolver. An input is a folder name
// (one length byte, then the name), a reference (likewise), then the movie. The folder is made
// inside a scratch tree that also holds an image outside it, links out of it, a FIFO and a
// device link; whatever resolves must be the one image inside the folder or a data: URL. What
// loads is changed the way hosts change movies and drawn by both renderers with that Base.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "movie/file_access_p.h"
#include "movie/layered_renderer.h"
#include "movie/movie_document.h"
#include "movie/resources_p.h"

using namespace zentrik::movie;

namespace {

// A 1 x 1 PNG; the outside one is 2 x 1, so the two never compare equal.
std::string Png(int width)
{
    std::string ihdr = std::string("\0\0\0\x0dIHDR\0\0\0", 11) + static_cast<char>(width)
                       + std::string("\0\0\0\x01\x08\x06\0\0\0", 9) + std::string(4, '\0');
    return std::string("\x89PNG\r\n\x1a\n", 8) + ihdr
           + std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
}

struct Scratch {
    std::filesystem::path root;
    std::string insideUrl, outsideUrl;
    Scratch()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zentrik-fuzz-XXXXXX").string();
        root = mkdtemp(pattern.data());
        std::ofstream(root / "secret.png", std::ios::binary) << Png(2);
        std::filesystem::create_symlink("/etc/passwd", root / "passwd");
        std::filesystem::create_symlink("/dev/zero", root / "zero");
        mkfifo((root / "fifo").c_str(), 0600);
        outsideUrl = ResolveReference("secret.png", CanonicalResourceFolder(root.string()))
                         .DataUrl.value_or("");
        std::filesystem::create_directories(root / "probe");
        std::ofstream(root / "probe" / "a.png", std::ios::binary) << Png(1);
        insideUrl = ResolveReference("a.png", CanonicalResourceFolder((root / "probe").string()))
                        .DataUrl.value_or("");
        if (insideUrl.empty() || outsideUrl.empty() || insideUrl == outsideUrl)
            std::abort();
    }
    ~Scratch()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Fills `folder` with the one image and ways out of it.
void Furnish(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder / "sub", ec);
    std::ofstream(folder / "a.png", std::ios::binary) << Png(1);
    std::ofstream(folder / "sub" / "a.png", std::ios::binary) << Png(1);
    std::filesystem::create_directory_symlink("..", folder / "up", ec);
    std::filesystem::create_symlink("../secret.png", folder / "out.png", ec);
    std::filesystem::create_symlink("/dev/zero", folder / "zero.png", ec);
    mkfifo((folder / "fifo.png").c_str(), 0600);
}

std::string_view Take(std::string_view& in)
{
    if (in.empty())
        return {};
    size_t n = std::min<size_t>(static_cast<unsigned char>(in[0]) % 64, in.size() - 1);
    std::string_view part = in.substr(1, n);
    in.remove_prefix(1 + n);
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Scratch scratch;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string name(Take(in));
    std::string reference(Take(in));
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "f" + name;
    const std::filesystem::path folder = scratch.root / "skins" / name;
    Furnish(folder);

    // Whatever resolves is the image inside the folder, or came with the reference itself.
    std::optional<std::string> canonical = CanonicalResourceFolder(folder.string());
    if (!canonical)
        std::abort();
    ResolvedReference r = ResolveReference(reference, canonical);
    std::string_view trimmed = reference;
    while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ')
        trimmed.remove_prefix(1);
    bool inline_ = trimmed.size() >= 5 && (trimmed[0] | 0x20) == 'd' && (trimmed[1] | 0x20) == 'a'
                   && (trimmed[2] | 0x20) == 't' && (trimmed[3] | 0x20) == 'a' && trimmed[4] == ':';
    if (r.DataUrl && !inline_ && *r.DataUrl != scratch.insideUrl)
        std::abort();
    if (r.DataUrl && *r.DataUrl == scratch.outsideUrl && !inline_)
        std::abort();

    LoadOutcome loaded = LoadMovieBytes(in);
    if (loaded.Movie) {
        const MovieDocument& m = *loaded.Movie;
        MovieState state;
        int n = 0;
        for (const auto& [id, node] : m.ById) {
            if (++n > 8)
                break;
            if (node == m.Root)
                continue;
            state.Clips[id].Rotation = 37.5 * n;
            if (n % 3 == 0)
                state.Clips[id].Visible = false;
        }
        for (const TextBinding& t : m.Texts)
            state.Variables[t.Variable] = "13:45:30 <&>";
        for (const Condition& c : m.Conditions)
            state.Variables[c.Variable] = c.Value.value_or("x");
        state.Time = 1.5;
        if (!m.Commands.empty())
            state.HoverId = m.Commands.front().Element.attribute("id").as_string();

        LayeredRenderer renderer;
        renderer.SetMovie(loaded.Movie, folder.string());
        Frame frame;
        renderer.Render(frame, {48, 32, 1.0, 2}, MovieState{});
        renderer.Hit(10, 10, state);
        FrameGeometry geometry{40, 40, 2.0, static_cast<int>(size % 4)};
        renderer.Render(frame, geometry, state);
        RenderWholeDocument(m, folder.string(), state, geometry, frame);
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch.root / "skins", ec);
    return 0;
}
