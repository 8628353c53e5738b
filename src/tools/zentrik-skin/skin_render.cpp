#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <ostream>

#include "movie/movie_document.h"
#include "movie/player.h"
#include "skin_tool.h"

namespace zentrik::movie::tool {

namespace {

std::string TwoDigits(int v)
{
    return (v < 10 ? "0" : "") + std::to_string(v);
}

std::string Today()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%x", &tm);
    return buf;
}

} // namespace

int RenderSkin(const std::string& path, const std::string& png, const RenderOptions& o,
               std::ostream& out, std::ostream& err)
{
    Player player;
    player.LoadMovie(0, path);
    std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    player.SetBase("file://" + folder.string());
    player.SetScaleMode(o.ScaleMode);
    if (player.PercentLoaded() != 100) {
        err << "zentrik-skin: " << path << ": " << player.LoadError() << "\n";
        return 1;
    }
    // The face driver's cycle, once.
    const int h = o.Hour, m = o.Minute, s = o.Second;
    player.TSetPropertyNum("hourhand", kPropertyRotation, h * 30 + m / 2.0);
    player.TSetPropertyNum("minutehand", kPropertyRotation, m * 6 + s / 10.0);
    player.TSetPropertyNum("secondhand", kPropertyRotation, s * 6);
    player.TSetPropertyNum("secondhand", kPropertyVisibility, o.Seconds ? 1 : 0);
    std::string shortTime = TwoDigits(h) + ":" + TwoDigits(m);
    player.SetVariable("time", o.Seconds ? shortTime + ":" + TwoDigits(s) : shortTime);
    player.SetVariable("date", o.Date ? *o.Date : Today());
    player.DispatchCommands([&](const FSCommand& c) {
        out << "command at load: \"" << c.Command << "\" \"" << c.Args << "\"\n";
    });

    Frame frame;
    int w = o.Width, hgt = o.Height;
    if (w == 0) {
        LoadOutcome doc = LoadMovieFile(path);
        w = doc.Movie ? std::max(1, static_cast<int>(std::lround(doc.Movie->NaturalWidth))) : 1;
        hgt = doc.Movie ? std::max(1, static_cast<int>(std::lround(doc.Movie->NaturalHeight))) : 1;
        w = std::min(w, 8192);
        hgt = std::min(hgt, 8192);
    }
    player.Render(frame, w, hgt, 1.0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        frame.Pixels.data(), CAIRO_FORMAT_ARGB32, frame.Width, frame.Height, frame.Stride);
    cairo_status_t st = cairo_surface_write_to_png(surface, png.c_str());
    cairo_surface_destroy(surface);
    if (st != CAIRO_STATUS_SUCCESS) {
        err << "zentrik-skin: cannot write " << png << ": " << cairo_status_to_string(st) << "\n";
        return 1;
    }
    return 0;
}

} // namespace zentrik::movie::tool
