#include <filesystem>
#include <ostream>

#include "movie/movie_document.h"
#include "movie/resources_p.h"
#include "skin_tool.h"

namespace zentrik::movie::tool {

int CheckSkin(const std::string& path, std::ostream& out)
{
    LoadOutcome loaded = LoadMovieFile(path);
    if (!loaded.Movie) {
        out << path << ": error: does not load (PercentLoaded below 100): " << loaded.Error << "\n";
        return 1;
    }
    const MovieDocument& m = *loaded.Movie;
    int errors = 0;
    for (const char* hand : {"hourhand", "minutehand", "secondhand"}) {
        auto it = m.ById.find(hand);
        if (it == m.ById.end()) {
            out << path << ": error: no clip \"" << hand << "\"\n";
            ++errors;
        } else if (!m.IsDrawn(it->second)) {
            out << path << ": error: \"" << hand << "\" is not drawn where it stands (<"
                << it->second.name() << ">)\n";
            ++errors;
        } else if (!it->second.attribute(m.Zm("pivot").c_str())
                   && !it->second.attribute((m.InkscapePrefix + "transform-center-x").c_str())
                   && !it->second.attribute((m.InkscapePrefix + "transform-center-y").c_str())) {
            out << path << ": note: \"" << hand << "\" turns about the centre of the stage\n";
        }
    }
    auto bound = [&](const std::string& var) {
        for (const TextBinding& t : m.Texts)
            if (t.Variable == var)
                return true;
        return false;
    };
    if (!bound("time")) {
        out << path << ": error: no text shows the variable \"time\"\n";
        ++errors;
    }
    if (!bound("date"))
        out << path
            << ": note: no text shows the variable \"date\" (a skin without a date field)\n";
    for (const std::string& a : m.UnknownAttributes) {
        out << path << ": error: unknown attribute " << a << "\n";
        ++errors;
    }
    // Resolved as the clock resolves them: against the skin's own folder.
    ResourceSet resources(m, std::filesystem::absolute(path).parent_path().string());
    for (const std::string& problem : resources.Problems()) {
        out << path << ": error: does not load " << problem << "\n";
        ++errors;
    }
    if (m.Onload)
        out << path << ": sends \"" << m.Onload->first << "\" at load\n";
    if (errors == 0)
        out << path << ": ok\n";
    return errors == 0 ? 0 : 1;
}

} // namespace zentrik::movie::tool
