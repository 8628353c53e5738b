// The skin author's tool: preview a movie as the clock drives it, and check a skin's contract.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace zentrik::movie::tool {

struct RenderOptions {
    int Width = 0; // 0: the movie's own size
    int Height = 0;
    int Hour = 10, Minute = 8, Second = 30;
    std::optional<std::string> Date; // nothing: today's date
    bool Seconds = true;
    int ScaleMode = 2;
};

// Renders `movie` to a PNG file as the clock shows it at the given time. Returns the exit status.
int RenderSkin(const std::string& movie, const std::string& png, const RenderOptions& options,
               std::ostream& out, std::ostream& err);

// Reports what a skin lacks; exit status 0 when it meets the contract.
int CheckSkin(const std::string& movie, std::ostream& out);

} // namespace zentrik::movie::tool
