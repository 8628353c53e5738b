// Helpers for tests that render real movies and look at pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "movie/player.h"

namespace zentrik::movie::testing {

// Joins a name onto the fixture folder given at build time by MOVIE_FIXTURES. The file is not
// checked here, so a wrong name only shows when loading it fails.
inline std::string Fixture(const std::string& name)
{
    return std::string(MOVIE_FIXTURES) + "/" + name;
}
// Does the same for the assets folder from ZENTRIK_ASSETS. Callers check existence where an asset
// may be absent.
inline std::string Asset(const std::string& name)
{
    return std::string(ZENTRIK_ASSETS) + "/" + name;
}

// Holds one pixel split into channels, each from 0 to 255. They are ints so that differences
// between them can go negative.
struct Argb {
    int a, r, g, b;
};

// Off the frame there is nothing: transparent black, never a read past the buffer.
inline Argb PixelAt(const Frame& f, int x, int y)
{
    if (x < 0 || y < 0 || x >= f.Width || y >= f.Height)
        return {0, 0, 0, 0};
    // Reads the pixel as one native-endian 32-bit word with alpha in the top byte, which is
    // cairo's ARGB32 layout. Stride is in bytes, so row y starts y * Stride bytes in, and each
    // column adds four bytes. memcpy avoids an unaligned or type-punned read.
    std::uint32_t v;
    std::memcpy(
        &v, f.Pixels.data() + static_cast<size_t>(y) * f.Stride + static_cast<size_t>(x) * 4, 4);
    return {static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xff),
            static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
}

// Opaque and mostly of one primary colour.
inline bool IsColour(const Frame& f, int x, int y, int r, int g, int b)
{
    // Needs alpha above 200 and each colour channel within 59 of the target. For the 0x1a grey
    // used in tests, any channel from 0 to 85 passes.
    Argb p = PixelAt(f, x, y);
    return p.a > 200 && std::abs(p.r - r) < 60 && std::abs(p.g - g) < 60 && std::abs(p.b - b) < 60;
}

inline bool IsClear(const Frame& f, int x, int y)
{
    // Counts alpha under 20 as empty. Points off the frame come back as all zero, so they are
    // always clear.
    return PixelAt(f, x, y).a < 20;
}

struct Difference {
    // Largest single-channel difference found, from 0 to 255.
    double maxChannel = 0;
    double fractionAbove = 0; // share of pixels with a channel differing by more than the threshold
};

inline Difference Compare(const Frame& a, const Frame& b, int threshold)
{
    Difference d;
    // Frames of different sizes get the worst possible result, 255 and 1, so every tolerance
    // fails.
    if (a.Width != b.Width || a.Height != b.Height)
        return {255, 1};
    long above = 0;
    for (int y = 0; y < a.Height; ++y) {
        for (int x = 0; x < a.Width; ++x) {
            Argb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
            // A pixel counts by its worst channel. For example, (255,10,20,30) against
            // (255,10,60,30) gives 40, and with threshold 40 that is not above, since the test
            // below is strict.
            int m = std::max({std::abs(p.a - q.a), std::abs(p.r - q.r), std::abs(p.g - q.g),
                              std::abs(p.b - q.b)});
            d.maxChannel = std::max<double>(d.maxChannel, m);
            if (m > threshold)
                ++above;
        }
    }
    // This is a share of all pixels, not of the pixels that differ.
    d.fractionAbove = static_cast<double>(above) / (static_cast<double>(a.Width) * a.Height);
    return d;
}

// Like Compare, on the means of `block` x `block` squares: a glyph placed half a pixel away
// hardly counts, a different glyph does.
inline Difference CompareBlocks(const Frame& a, const Frame& b, int block, int threshold)
{
    Difference d;
    if (a.Width != b.Width || a.Height != b.Height)
        return {255, 1};
    long above = 0, blocks = 0;
    // Only whole blocks are compared. At width 402 with block 4, the last two columns are never
    // looked at.
    for (int by = 0; by + block <= a.Height; by += block) {
        for (int bx = 0; bx + block <= a.Width; bx += block) {
            int sum[2][4] = {};
            for (int y = by; y < by + block; ++y) {
                for (int x = bx; x < bx + block; ++x) {
                    Argb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
                    sum[0][0] += p.a;
                    sum[0][1] += p.r;
                    sum[0][2] += p.g;
                    sum[0][3] += p.b;
                    sum[1][0] += q.a;
                    sum[1][1] += q.r;
                    sum[1][2] += q.g;
                    sum[1][3] += q.b;
                }
            }
            int m = 0;
            for (int c = 0; c < 4; ++c)
                m = std::max(m, std::abs(sum[0][c] - sum[1][c]) / (block * block));
            d.maxChannel = std::max<double>(d.maxChannel, m);
            if (m > threshold)
                ++above;
            ++blocks;
        }
    }
    // A frame smaller than one block has no blocks and reports no difference.
    d.fractionAbove = blocks ? static_cast<double>(above) / blocks : 0;
    return d;
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zentrik-movie-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why it is given the writable buffer from
        // data().
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    std::string Write(const std::string& name, const std::string& content) const
    {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when the path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

private:
    std::filesystem::path path_;
};

// Loads a movie and renders it once at `w` x `h` with scale mode `mode`.
inline Frame LoadAndRender(Player& p, const std::string& path, int w, int h, int mode = 2)
{
    // Results of LoadMovie and Render are not checked here. Tests judge the returned frame by its
    // pixels.
    p.LoadMovie(0, path);
    p.SetScaleMode(mode);
    Frame f;
    p.Render(f, w, h);
    return f;
}

} // namespace zentrik::movie::testing
