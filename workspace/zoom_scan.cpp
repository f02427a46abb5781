#include "workspace/zoom_scan.h"

#include "core/textfile.h"

namespace planset {

bool ZoomScanner::Feed(std::string_view line) {
  if (stopped_) return false;
  if (!IsZoomLine(line)) return true;
  std::optional<ZoomRange> range = ReadZoomLine(line, &fault_);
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
  ZoomScan scan;
  scan.range = scanner.range();
  scan.reachedEnd = !scanner.stopped();
  return scan;
}

ZoomScan ScanZoomText(std::string_view bytes) { return ScanZoomLines(SplitLines(bytes)); }

ZoomScan ScanWorkspaceZoom(FileSystem& files, const std::string& path) {
  ZoomScan scan;
  auto opened = files.OpenForReading(path);
  if (!opened.ok()) {
    scan.status = opened.status();
    return scan;
  }
  LineReader reader;
  reader.Attach(*opened.value());
  ZoomScanner scanner;
  // Each line is looked at once: read as a view into the reader's buffer.
  std::string_view line;
  int number = 0;
  while (reader.NextView(line)) {
    ++number;
    if (!scanner.Feed(line)) {
      scan.malformedLine = number;
      scan.malformedReason = scanner.fault();
      break;
    }
  }
  scan.status = reader.status();
  scan.range = scanner.range();
  scan.reachedEnd = !scanner.stopped() && scan.status.ok();
  reader.Close();
  return scan;
}

}  // namespace planset
