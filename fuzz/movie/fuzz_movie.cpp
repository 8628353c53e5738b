// Feeds arbitrary bytes to the movie loader; what loads is changed the way hosts change movies
// and drawn by both renderers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "movie/layered_renderer.h"
#include "movie/movie_document.h"

using namespace zentrik::movie;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LoadOutcome loaded =
        LoadMovieBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!loaded.movie)
        return 0;
    const MovieDocument& m = *loaded.movie;
    MovieState state;
    int n = 0;
    for (const auto& [id, node] : m.byId) {
        if (++n > 8)
            break;
        if (node == m.root)
            continue;
        state.clips[id].rotation = 37.5 * n;
        if (n % 3 == 0)
            state.clips[id].visible = false;
    }
    for (const TextBinding& t : m.texts)
        state.variables[t.variable] = "13:45:30 <&>";
    for (const Condition& c : m.conditions)
        state.variables[c.variable] = c.value.value_or("x");
    state.time = 1.5;
    if (!m.commands.empty())
        state.hoverId = m.commands.front().element.attribute("id").as_string();

    LayeredRenderer renderer;
    renderer.SetMovie(loaded.movie, "");
    Frame frame;
    renderer.Render(frame, {48, 32, 1.0, 2}, MovieState{});
    renderer.Hit(10, 10, state);
    FrameSpec spec{40, 40, 2.0, static_cast<int>(size % 4)};
    renderer.Render(frame, spec, state);
    RenderWholeDocument(m, "", state, spec, frame);
    return 0;
}
