// The raster type change: the chosen registration files name their rasters
// with another extension, and get or lose MapInfo's transparency lines.
//
// The window frmRash holds the choice (RasterTypeChoice) and, on
// "Установить", runs ChangeRasterType (forms/tool_runs.h) over the paths
// chosen before it opened; the run itself is RunRasterTypeChange.
// The whole rewrite of one file is RasterTypeTabLines (in memory) or
// TabRewrite with a RasterTypeTransform (on disk): the same code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_context.h"
#include "tabfile/raster_types.h"
#include "tools/tab_rewrite.h"
#include "tools/tab_run.h"

namespace planset {

// The state of frmRash.
struct RasterTypeChoice {
  // 0: File lines stay as they are; 1 tif, 2 pcx, 3 bmp, 4 gif, 5 jpg,
  // 6 tga (the options Tif, Pcx, Option1 to Option4). Other values count as 0.
  uint8_t RasterTypeCode = 0;
  // The check box "Прозрачный растр": write the two RasterStyle lines.
  bool Ch1 = true;
};

// The raster types the change offers (tabfile/raster_types.h), in the order
// of frmRash's options: the code, the extension written and the objectName
// of its option.
struct RasterType {
  uint8_t code;
  std::string_view extension;
  std::string_view optionName;
};
inline constexpr RasterType kRasterTypes[] = {
    {kRasterKinds[0].code, kRasterKinds[0].extension, "Tif"},
    {kRasterKinds[1].code, kRasterKinds[1].extension, "Pcx"},
    {kRasterKinds[2].code, kRasterKinds[2].extension, "Option1"},
    {kRasterKinds[3].code, kRasterKinds[3].extension, "Option2"},
    {kRasterKinds[4].code, kRasterKinds[4].extension, "Option3"},
    {kRasterKinds[5].code, kRasterKinds[5].extension, "Option4"},
};
static_assert(std::size(kRasterTypes) == kRasterKindCount);

// The caption of the check box Ch1 for its state: "Прозрачный растр" when on,
// "Не прозрачный растр" when off.
std::string_view TransparencyCaption(bool ch1);

// The extension written for a code ("tif" ... "tga"); empty for 0 and any
// code outside 1 to 6.
std::string_view RasterTypeExtension(uint8_t code);

// The code of an extension of kRasterTypes (exact case); 0 for any other.
uint8_t RasterTypeCode(std::string_view extension);

// The File line with the raster name's extension replaced by `extension`:
// the characters after the last "." of the name between the line's first
// and last double quote. So `File "C:\scan\a12.tif"` gives
// `File "C:\scan\a12.jpg"` and `File "a.tiff" ` gives `File "a.jpg" `. A
// line without a quoted name, or whose name has no "." after its last
// separator, is returned as it is.
std::string ReplaceRasterExtension(std::string_view fileLine, std::string_view extension);

// Six header lines and the six-line RasterHeaderTest; line 6 gets the chosen
// extension (code not 0); the further lines are copied up to and including
// the first whose trimmed text begins with "Units" (exact case), and reading
// stops there (all lines when there is none); with Ch1 the lines
// "  RasterStyle 4 1" and "  RasterStyle 7 16777215" follow.
class RasterTypeTransform : public TabTransform {
 public:
  explicit RasterTypeTransform(RasterTypeChoice choice) : choice_(choice) {}
  size_t HeaderLines() const override { return 6; }
  bool TakeHeader(std::vector<std::string>& header) override;
  BodyStep TakeLine(std::string_view line, std::string& out) override;
  std::vector<std::string> TailLines() override;
  std::string RefusalReason() const override { return refusal_; }

 private:
  RasterTypeChoice choice_;
  std::string refusal_;
};

// The raster type change of one file held in memory (Windows-1251 lines).
TransformedLines RasterTypeTabLines(const std::vector<std::string>& lines, RasterTypeChoice choice);

// The raster type change over `paths` (UTF-8), in order, through
// RunTabRewrites with `policy`.
TabRunResult RunRasterTypeChange(RunContext& context, const std::vector<std::string>& paths,
                                 RasterTypeChoice choice, const TabRunPolicy& policy);

}  // namespace planset
