// Why a file was not done, in the operator's words: the reason that closes
// each command's one line about a file (`<file> - <key sentence> (<reason>)`).
#pragma once

#include <string>

#include "core/run_outcome.h"
#include "core/status.h"

namespace planset::cli {

// The copy with a read-only file's new content that a replace left beside
// it: the file layer names it in its message (core/file: "... is read-only;
// its new content is in \"COPY\""). Empty when none was left.
std::string KeptCopyOf(const Status& status);

// Why the file of `report` was not done. A read-only file's reason names the
// copy that holds its new content, when one was left beside it.
std::string ReasonOf(const FileReport& report);

}  // namespace planset::cli
