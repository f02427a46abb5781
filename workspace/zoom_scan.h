// Reading the zoom range of a workspace: the range of its last zoom line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file/file.h"
#include "core/status.h"
#include "workspace/zoom_line.h"

namespace planset {

// What a scan found.
struct ZoomScan {
  // The range of the last zoom line read; nothing when no zoom line was read.
  std::optional<ZoomRange> range;
  // True when the reading went through to the end of the text: false when the
  // file could not be opened or read, or a malformed zoom line stopped it.
  bool reachedEnd = false;
  // Why the reading stopped before the end: the file could not be opened or
  // read (the reader's status), or the 1-based number of the malformed zoom
  // line that stopped it (0: none).
  Status status;
  int malformedLine = 0;
  std::string malformedReason;  // what is wrong with that line (Russian)
};

// The scan one line at a time, shared by every form of the scan below. Each
// zoom line's range replaces that of any earlier one; a malformed zoom line
// (ReadZoomLine gives nothing) stops the scan, keeping the earlier range.
class ZoomScanner {
 public:
  // Takes the next line. Returns false once the scan has stopped; further
  // lines are then ignored.
  bool Feed(std::string_view line);

  bool stopped() const { return stopped_; }
  const std::optional<ZoomRange>& range() const { return range_; }
  // Why a malformed zoom line stopped it.
  const std::string& fault() const { return fault_; }

 private:
  std::optional<ZoomRange> range_;
  std::string fault_;
  bool stopped_ = false;
};

// The scan of lines in memory; reachedEnd unless a malformed zoom line
// stopped it.
ZoomScan ScanZoomLines(const std::vector<std::string>& lines);

// The scan of the bytes of a whole workspace, split into lines by the system's
// reading rule (CR LF or a lone CR).
ZoomScan ScanZoomText(std::string_view bytes);

// Reads the workspace at `path` (UTF-8) on `files` line by line, as a stream, and returns
// what it found. A file that cannot be opened gives no range, a read error or
// a malformed zoom line gives the range found before it, both with
// reachedEnd false and the reason in status or malformedLine.
ZoomScan ScanWorkspaceZoom(FileSystem& files, const std::string& path);

}  // namespace planset
