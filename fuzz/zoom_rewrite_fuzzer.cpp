// The zoom rewrite of a whole workspace in memory. The input's first line
// holds the action digit (0 none, 1 on, 2 off, anything else on), the
// minimum and the maximum text, separated by ";"; the rest is the workspace.
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/textfile.h"
#include "fuzz/fuzz_support.h"
#include "workspace/zoom_line.h"
#include "workspace/zoom_rewrite.h"
#include "workspace/zoom_scan.h"

using namespace planset;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FirstLine first = fuzz::CutFirstLine(fuzz::AsText(data, size));
  auto [actionText, texts] = fuzz::CutAt(first.line, ';');
  auto [minimum, maximum] = fuzz::CutAt(texts, ';');
  ZoomAction action = actionText == "0"   ? ZoomAction::kNone
                      : actionText == "2" ? ZoomAction::kTurnOff
                                          : ZoomAction::kTurnOn;
  std::string_view workspace = first.rest;

  std::optional<ZoomTextRewrite> out = RewriteZoomText(workspace, minimum, maximum, action);
  // Numbers both, each one a zoom line can hold.
  bool numbers = IsPlainNumber(minimum) && IsPlainNumber(maximum) && FitsInAZoomLine(minimum) &&
                 FitsInAZoomLine(maximum);
  FUZZ_CHECK(out.has_value() == numbers);
  if (!out) return 0;

  // The same number of lines, every line that is no zoom line as it was,
  // every zoom line the new one (kept as it is for no action), each ending
  // in CR LF.
  std::vector<std::string> in = SplitLines(workspace);
  std::vector<std::string> written = SplitLines(out->text);
  FUZZ_CHECK(written.size() == in.size());
  FUZZ_CHECK(out->text.empty() || out->text.ends_with("\r\n"));
  std::string zoom = NewZoomLine(minimum, maximum, action == ZoomAction::kTurnOff);
  int zoomLines = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    if (!IsZoomLine(in[i])) {
      FUZZ_CHECK(written[i] == in[i]);
      continue;
    }
    ++zoomLines;
    FUZZ_CHECK(written[i] == (action == ZoomAction::kNone ? in[i] : zoom));
  }
  FUZZ_CHECK(out->count == zoomLines);
  size_t terminators = 0;
  for (size_t at = out->text.find("\r\n"); at != std::string::npos;
       at = out->text.find("\r\n", at + 2)) {
    ++terminators;
  }
  FUZZ_CHECK(terminators == in.size());

  if (action == ZoomAction::kNone) return 0;
  // The rewritten workspace reads back as the new range, and a second
  // rewrite with the same texts leaves it as it is.
  ZoomScan scan = ScanZoomText(out->text);
  FUZZ_CHECK(scan.reachedEnd);
  if (zoomLines > 0) {
    FUZZ_CHECK(scan.range.has_value());
    FUZZ_CHECK(fuzz::SameBits(scan.range->minimum, static_cast<float>(ReadNumber(minimum))));
    FUZZ_CHECK(fuzz::SameBits(scan.range->maximum, static_cast<float>(ReadNumber(maximum))));
    FUZZ_CHECK(scan.range->off == (action == ZoomAction::kTurnOff));
  } else {
    FUZZ_CHECK(!scan.range.has_value());
  }
  std::optional<ZoomTextRewrite> again = RewriteZoomText(out->text, minimum, maximum, action);
  FUZZ_CHECK(again && again->text == out->text && again->count == zoomLines);
  return 0;
}
