#include "workspace/zoom_scan.h"

#include "core/textfile.h"

namespace planset {

bool ZoomScanner::Feed(std::string_view line) {
  if (stopped_) return false;
  if (!IsZoomLine(line)) return true;
  std::optional<ZoomRange> range = ReadZoomLine(line);
  if (!range) {
    stopped_ = true;
    return false;
  }
  range_ = range;
  return true;
}

ZoomScan ScanZoomLines(const std::vector<std::string>& lines) {
  ZoomScanner scanner;
  for (const auto& line : lines) {
    if (!scanner.Feed(line)) break;
  }
  return {scanner.range(), !scanner.stopped()};
}

ZoomScan ScanZoomText(std::string_view bytes) { return ScanZoomLines(SplitLines(bytes)); }

ZoomScan ScanWorkspaceZoom(const std::string& path) {
  LineReader reader;
  if (!reader.Open(path).ok()) return {};
  ZoomScanner scanner;
  // Each line is looked at once: read as a view into the reader's buffer.
  std::string_view line;
  while (reader.NextView(line)) {
    if (!scanner.Feed(line)) break;
  }
  bool reachedEnd = !scanner.stopped() && reader.status().ok();
  reader.Close();
  return {scanner.range(), reachedEnd};
}

}  // namespace planset
