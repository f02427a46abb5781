/*
 * Hands out views into the caller's list, copying no text.
 */
#include "tools/line_io.h"

namespace planset {

bool VectorSource::NextView(std::string_view& line) {
  if (next_ >= lines_.size()) return false;
  line = lines_[next_++];
  return true;
}

}  // namespace planset
