// What the host has changed in a movie: a snapshot the renderer works from.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

namespace zentrik::movie {

struct ClipState {
    std::optional<double> Rotation; // degrees clockwise, as set
    std::optional<bool> Visible;
    bool operator==(const ClipState&) const = default;
};

struct MovieState {
    std::unordered_map<std::string, std::string> Variables; // only those set so far
    std::unordered_map<std::string, ClipState> Clips;       // by id
    std::string HoverId;                                    // command element under the pointer
    double Time = 0;                                        // seconds of movie time

    // A variable's value as conditions see it ("" until set).
    std::string Variable(const std::string& name) const
    {
        auto it = Variables.find(name);
        return it == Variables.end() ? std::string() : it->second;
    }
};

} // namespace zentrik::movie
