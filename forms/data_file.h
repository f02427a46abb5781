// Files the program ships beside itself — its help and the toolkit's own
// Russian texts — and how they are found: in the first of a list of
// directories (the program's, the data directory it was installed with, ...)
// that holds them.
#pragma once

#include <string>
#include <string_view>
#include <vector>
#include "core/file/file.h"

namespace planset {

// The toolkit's translation of its own texts (dialog buttons, the boxes'
// context menu, the open and save dialogs) into Russian.
inline constexpr char kQtTranslationFileName[] = "qtbase_ru.qm";

// The full path of `name` in the first of `directories` (in order) that holds
// it as a regular file; empty when none does. Empty directory texts are
// passed over.
std::string FindDataFile(FileSystem& fs, const std::vector<std::string>& directories,
                         std::string_view name);

}  // namespace planset
