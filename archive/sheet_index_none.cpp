// The sheet index in a build without GDAL: it cannot be written.
#include "archive/sheet_index.h"

namespace planset::archive {

bool SheetIndexAvailable() { return false; }

Result<RunOutcome> WriteSheetIndex(RunContext&, const ArchiveReport&, const std::string&, bool) {
  return Status::InvalidInput("this build has no GDAL: the sheet index cannot be written");
}

}  // namespace planset::archive
