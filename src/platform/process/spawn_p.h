// Starting a program without a shell and reaping it when it ends. Private to process.cpp and
// its tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zentrik::platform::detail {

// Where a program name leads: an executable regular file, or why not.
struct Resolved {
    std::filesystem::path Path; // set when found
    int Error = 0;              // errno-style reason when not: ENOENT, EACCES, ENOTDIR ...
};

// `name` as written when it holds a "/" (relative to `base` when relative), else in the program
// folder, else on PATH. A name ending in ".exe" that is not found also finds the same name
// without the suffix, the form the programs of this system have here.
Resolved ResolveProgram(const std::string& name, const std::filesystem::path& base,
                        bool searchPath);

// A bare name on PATH (absolute entries only), with the same ".exe" mapping.
Resolved FindOnPath(const std::string& name);

// The file `name` refers to, as written relative to `base`, with the same ".exe" mapping; empty
// when nothing of that name exists.
std::filesystem::path ExistingFile(const std::string& name, const std::filesystem::path& base);

// Starts `program` with `args` (args[0] included) in `folder` (the caller's folder when empty):
// no shell, stdin from /dev/null, no inherited descriptors beyond stdout and stderr, default
// signal handling and an empty signal mask, in a session of its own. A waiting thread reaps it.
// Returns 0 or the errno of the failure (ENOEXEC for a file that is not a program).
int Spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
          const std::filesystem::path& folder);

} // namespace zentrik::platform::detail
