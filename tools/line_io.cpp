#include "tools/line_io.h"

namespace planset {

bool VectorSource::Next(std::string& line) {
  if (next_ >= lines_.size()) return false;
  line = lines_[next_++];
  return true;
}

}  // namespace planset
