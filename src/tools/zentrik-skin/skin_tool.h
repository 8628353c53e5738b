// The skin author's tool: preview a movie as the clock drives it, and check a skin's contract.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace zentrik::movie::tool {

struct RenderOptions {
    int width = 0; // 0: the movie's own size
    int height = 0;
    int hour = 10, minute = 8, second = 30;
    std::optional<std::string> date; // nothing: today's date
    bool seconds = true;
    int scaleMode = 2;
};

// Renders `movie` to a PNG file as the clock shows it at the given time. Returns the exit status.
int RenderSkin(const std::string& movie, const std::string& png, const RenderOptions& options,
               std::ostream& out, std::ostream& err);

// Reports what a skin lacks; exit status 0 when it meets the contract.
int CheckSkin(const std::string& movie, std::ostream& out);

} // namespace zentrik::movie::tool
