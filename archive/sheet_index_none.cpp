// The sheet index in a build without GDAL: it cannot be written.
#include "archive/sheet_index.h"

namespace planset::archive {

bool SheetIndexAvailable() { return false; }

Result<RunOutcome> WriteSheetIndex(RunContext&, const ArchiveReport&, const std::string&, bool,
                                   const std::function<Status()>&) {
  return Status::InvalidInput("в этой сборке нет GDAL: указатель листов не записать");
}

}  // namespace planset::archive
