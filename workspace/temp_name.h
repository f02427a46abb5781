// The name of the temporary file beside a workspace being rewritten.
#pragma once

#include <string>
#include <string_view>

namespace planset {

// The part of `workspacePath` before its first "." at or after the second
// character, followed by "_.wor": C:\Maps\city.wor gives C:\Maps\city_.wor.
// The first "." counts even in a directory name, so C:\Maps.old\city.wor
// gives C:\Maps_.wor in the parent directory. A path without such a "."
// gives just "_.wor", which the editor takes as "no workspace chosen".
// Paths are UTF-8; "." is one byte in it.
std::string WorkspaceTempName(std::string_view workspacePath);

// The name WorkspaceTempName gives a path without ".".
inline constexpr std::string_view kNoWorkspaceTempName = "_.wor";

}  // namespace planset
