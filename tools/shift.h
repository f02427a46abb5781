// The shift of rasters along X and Y: every control point of the chosen
// registration files moves by one constant offset.
//
// The run is RunShift; the main window's menu entry and its messages are in
// forms/tool_runs.h, the command line's in cli/. The whole rewrite of one
// file is ShiftTabLines (in memory) or TabRewrite with a ShiftTransform (on
// disk): the same code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "tools/tab_rewrite.h"
#include "tools/tab_run.h"

namespace planset {

struct ShiftOffsets {
  double dX = 0;  // added to the northing (MapInfo's y, a point's second number)
  double dY = 0;  // added to the easting (MapInfo's x, a point's first number)
};

// Offsets from the texts of the X and Y boxes (ReadNumber: empty or no
// number is 0, "10,5" is 10).
ShiftOffsets ShiftOffsetsFrom(std::string_view xText, std::string_view yText);

// Seven header lines; line 7 is written trimmed and upper-cased
// (TYPE "RASTER"); the seven-line RasterHeaderTest decides. Every further
// control-point line is split, dY is added to its ground x and dX to its
// ground y, and it is joined again (no blanks before the "("); a
// control-point line that cannot be split fails the file; every other line
// is written as it is.
class ShiftTransform : public TabTransform {
 public:
  explicit ShiftTransform(ShiftOffsets offsets) : offsets_(offsets) {}
  size_t HeaderLines() const override { return 7; }
  bool TakeHeader(std::vector<std::string>& header) override;
  BodyStep TakeLine(std::string_view line, std::string& out) override;
  std::string FailureReason() const override { return reason_; }
  std::string RefusalReason() const override { return refusal_; }

 private:
  ShiftOffsets offsets_;
  std::string reason_;
  std::string refusal_;
};

// The shift of one file held in memory (Windows-1251 lines).
TransformedLines ShiftTabLines(const std::vector<std::string>& lines, ShiftOffsets offsets);

// The shift over `paths` (UTF-8), in order, through RunTabRewrites with
// `policy`: the files' reports, and why a stopped run stopped.
TabRunResult RunShift(RunContext& context, const std::vector<std::string>& paths,
                      ShiftOffsets offsets, const TabRunPolicy& policy);

}  // namespace planset
