// The zoom-line scan of any workspace text, and the new zoom line read back.
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/textfile.h"
#include "fuzz/fuzz_support.h"
#include "workspace/zoom_line.h"
#include "workspace/zoom_scan.h"

using namespace planset;

namespace {

bool SameRange(const std::optional<ZoomRange>& a, const std::optional<ZoomRange>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return fuzz::SameBits(a->minimum, b->minimum) && fuzz::SameBits(a->maximum, b->maximum) &&
         a->off == b->off;
}

// A number text for the new zoom line: the piece itself when it is a plain
// number, else the NumberText of what it reads as.
std::string NumberPiece(std::string_view piece) {
  return IsPlainNumber(piece) ? std::string(piece) : NumberText(ReadNumber(piece));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = fuzz::AsText(data, size);
  std::vector<std::string> lines = SplitLines(text);
  ZoomScan scan = ScanZoomText(text);
  ZoomScan byLines = ScanZoomLines(lines);
  FUZZ_CHECK(SameRange(scan.range, byLines.range) && scan.reachedEnd == byLines.reachedEnd);

  // The scan's answer is the last zoom line read before any malformed one.
  std::optional<ZoomRange> last;
  bool stopped = false;
  for (const auto& line : lines) {
    std::optional<ZoomRange> r = ReadZoomLine(line);
    if (!IsZoomLine(line)) continue;
    if (!r) {
      stopped = true;
      break;
    }
    last = r;
  }
  FUZZ_CHECK(SameRange(scan.range, last) && scan.reachedEnd == !stopped);

  // A new zoom line is a zoom line that reads back as its two numbers.
  auto [first, rest] = fuzz::CutAt(lines.empty() ? std::string_view() : lines[0], ';');
  std::string minimum = NumberPiece(first);
  std::string maximum = NumberPiece(rest);
  bool off = size > 0 && (data[0] & 1);
  std::string zoom = NewZoomLine(minimum, maximum, off);
  FUZZ_CHECK(IsZoomLine(zoom));
  std::optional<ZoomRange> back = ReadZoomLine(zoom);
  // A number past single precision makes the zoom line malformed.
  if (!FitsInAZoomLine(minimum) || !FitsInAZoomLine(maximum)) {
    FUZZ_CHECK(!back.has_value());
    return 0;
  }
  FUZZ_CHECK(back.has_value());
  FUZZ_CHECK(fuzz::SameBits(back->minimum, static_cast<float>(ReadNumber(minimum))));
  FUZZ_CHECK(fuzz::SameBits(back->maximum, static_cast<float>(ReadNumber(maximum))));
  FUZZ_CHECK(back->off == off);

  // Appended after the text, it is the scan's answer unless the scan stopped
  // before the end.
  ZoomScan after = ScanZoomText(std::string(text) + "\r\n" + zoom + "\r\n");
  if (scan.reachedEnd) {
    FUZZ_CHECK(SameRange(after.range, back) && after.reachedEnd);
  } else {
    FUZZ_CHECK(SameRange(after.range, scan.range) && !after.reachedEnd);
  }
  return 0;
}
