// What the clock derives from the movie's path: whether it is driven as a skin, and the base
// folder for the movie's own references.
#pragma once

#include <string>
#include <string_view>

namespace zentrik::clock {

// The extension (from the last "." after the last path separator), lower-cased, is exactly
// ".ksn". "Round.KSN" is a skin; "Round.ksn " and "Round.ksn.swf" are not.
bool IsSkinPath(std::string_view path);

// "file://" + the folder part of `path` without a trailing separator; a root keeps its
// separator ("/a.ksn" -> "file:///", "C:\Skins\Round.KSN" -> "file://C:\Skins").
std::string SkinBase(std::string_view path);

} // namespace zentrik::clock
