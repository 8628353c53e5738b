// What the host has changed in a movie: a snapshot the renderer works from.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

namespace zentrik::movie {

struct ClipState {
    std::optional<double> rotation; // degrees clockwise, as set
    std::optional<bool> visible;
    bool operator==(const ClipState&) const = default;
};

struct MovieState {
    std::unordered_map<std::string, std::string> variables; // only those set so far
    std::unordered_map<std::string, ClipState> clips;       // by id
    std::string hoverId;                                    // command element under the pointer
    double time = 0;                                        // seconds of movie time

    // A variable's value as conditions see it ("" until set).
    std::string Variable(const std::string& name) const
    {
        auto it = variables.find(name);
        return it == variables.end() ? std::string() : it->second;
    }
};

} // namespace zentrik::movie
