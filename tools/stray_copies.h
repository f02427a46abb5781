// Copies that a run killed between writing a file's copy and moving it over
// the file leaves beside the file: the file layer's temporary names
// (`name.N.tmp`, `name.xxxxxx.tmp`, the registration file's own `list.tmp`
// for `list.TAB`, `name.tmp` for another file) whose file is still there.
//
// The check lists them; `planset-cli clean` removes them. A copy whose file
// another run holds at the moment (it is that run's live copy) is neither.
#pragma once

#include <string>
#include <vector>

#include "core/file/file.h"

namespace planset {

struct StrayCopy {
  std::string path;    // the copy (UTF-8)
  std::string target;  // the file beside it that it was made for
};

// The stray copies in `directory` (not below it), by path. kIoError when the
// directory cannot be listed.
Result<std::vector<StrayCopy>> FindStrayCopies(FileSystem& files, const std::string& directory);

// Removes one stray copy while its file is held against every other run
// (so that a run that started meanwhile keeps its copy): kBusy when another
// run holds the file, kChanged when the copy is not there any more.
Status RemoveStrayCopy(FileSystem& files, const StrayCopy& copy);

}  // namespace planset
