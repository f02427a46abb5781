// The run context of tests that run on the real file system and the
// process's stop request.
#pragma once

#include "core/file/file.h"
#include "core/run_context.h"

namespace planset {

inline RunContext& Context() {
  static RunContext context(FileSystem::Default());
  return context;
}

}  // namespace planset
