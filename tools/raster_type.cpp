/*
 * Rewrites a registration file in stages: TakeHeader tests the header lines and changes the
 * extension in the File line, TakeLine passes lines on up to the Units line, and TailLines
 * supplies the transparency lines. RasterTypeTabLines applies this to lines in memory and
 * RunRasterTypeChange to a list of paths, both through RasterTypeTransform.
 */
#include "tools/raster_type.h"

#include <memory>

#include "core/paths.h"
#include "core/text.h"
#include "tabfile/header_test.h"
#include "tools/tab_run.h"

namespace planset {

std::string_view TransparencyCaption(bool ch1) {
  return ch1 ? "Прозрачный растр" : "Не прозрачный растр";
}

std::string_view RasterTypeExtension(uint8_t code) {
  for (const RasterType& t : kRasterTypes) {
    if (t.code == code) return t.extension;
  }
  return {};
}

uint8_t RasterTypeCode(std::string_view extension) {
  for (const RasterType& t : kRasterTypes) {
    if (t.extension == extension) return t.code;
  }
  return 0;
}

std::string ReplaceRasterExtension(std::string_view fileLine, std::string_view extension) {
  size_t open = fileLine.find('"');
  size_t close = fileLine.rfind('"');
  // Without a quote open is npos; with a single one both searches find it, so close equals open.
  if (open == std::string_view::npos || close == open) return std::string(fileLine);
  std::string_view name = fileLine.substr(open + 1, close - open - 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::string(fileLine);
  // A separator after the dot means the dot belongs to a folder: `C:\v1.2\scan` has no extension
  // to replace.
  for (size_t i = dot + 1; i < name.size(); ++i) {
    if (IsSeparator(name[i])) return std::string(fileLine);
  }
  // For `File "a.tiff"` open is 5 and dot is 1, so the first 8 characters, through the dot, are
  // kept.
  std::string out(fileLine.substr(0, open + 1 + dot + 1));
  out += extension;
  out += fileLine.substr(close);
  return out;
}

bool RasterTypeTransform::TakeHeader(std::vector<std::string>& header) {
  refusal_ = RasterHeaderRefusal(header, HeaderForm::kSixLines);
  if (!refusal_.empty()) return false;
  std::string_view extension = RasterTypeExtension(choice_.RasterTypeCode);
  if (!extension.empty()) header[5] = ReplaceRasterExtension(header[5], extension);
  return true;
}

BodyStep RasterTypeTransform::TakeLine(std::string_view line, std::string& out) {
  if (!Trim(line).starts_with("Units")) return BodyStep::kWriteUnchanged;
  // Ending here drops whatever follows Units, old RasterStyle lines included, so those from
  // TailLines do not double them.
  out.assign(line);
  return BodyStep::kWriteAndStop;
}

std::vector<std::string> RasterTypeTransform::TailLines() {
  if (!choice_.Ch1) return {};
  return {"  RasterStyle 4 1", "  RasterStyle 7 16777215"};
}

TransformedLines RasterTypeTabLines(const std::vector<std::string>& lines,
                                    RasterTypeChoice choice) {
  RasterTypeTransform transform(choice);
  return TransformTabLines(lines, transform);
}

TabRunResult RunRasterTypeChange(RunContext& context, const std::vector<std::string>& paths,
                                 RasterTypeChoice choice, const TabRunPolicy& policy) {
  TabRun run;
  // Each call makes a new transform with its own refusal_.
  run.transform = [choice] { return std::make_unique<RasterTypeTransform>(choice); };
  run.policy = policy;
  return RunTabRewrites(context, paths, run);
}

}  // namespace planset
