// The names a replace tries for its temporary file when the format's own name
// is taken or not given. Shared by both halves of the file layer.
#pragma once

#include <string>
#include <string_view>

namespace planset::file_detail {

// How many names TemporaryCandidate offers for one file.
inline constexpr int kTemporaryCandidates = 100;

// The `attempt`th name (0 ... kTemporaryCandidates - 1) tried beside the file
// called `name`. The first few are `name.N.tmp`, N a counter of the process:
// the copies of a batch, which all find the format's one name taken by the
// first of them, get distinct names without anything random, and a second
// replace of the same file in the process gets a fresh one. Names that a
// stale file or another process holds are then passed over by random names
// (`name.xxxxxx.tmp`) from the process's one generator, seeded once. A name
// too long to take the suffix within 255 bytes is cut at its end first.
std::string TemporaryCandidate(std::string_view name, int attempt);

}  // namespace planset::file_detail
