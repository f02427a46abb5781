// The shift of rasters along X and Y: every control point of the chosen
// registration files moves by one constant offset.
//
// The main window's menu entry runs ShiftRasters with the texts of its X and
// Y boxes; the command-line program runs ShiftPickedFiles (the same without
// the window's once-a-run instructions) with a picker that gives its paths. The whole
// rewrite of one file is ShiftTabLines (in memory) or TabRewrite with a
// ShiftTransform (on disk): the same code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/prompter.h"
#include "tools/file_picker.h"
#include "core/run_outcome.h"
#include "tools/tab_rewrite.h"
#include "tools/tool_flags.h"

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

 private:
  ShiftOffsets offsets_;
  std::string reason_;
};

// The shift of one file held in memory (Windows-1251 lines).
TransformedLines ShiftTabLines(const std::vector<std::string>& lines, ShiftOffsets offsets);

// The run over `paths` (UTF-8), in order, with its messages:
// - a file refused by the header test or failing before its replacement:
//   the question "Сообщение об ошибке!" (error icon, Yes/No) with the path,
//   " - неизвестный тип файла!", CR, CR, "                     Продолжить?";
//   Yes goes on with the next path; No ends the run, after the end-of-run
//   message when at least one file was rewritten;
// - a file whose copy cannot take its place (read-only): the
//   replacement-failure message, and the run ends without end-of-run message;
// - after the last path: the end-of-run message with the count, also 0.
RunOutcome ShiftFiles(const std::vector<std::string>& paths, ShiftOffsets offsets,
                      Prompter& prompter);

// The shift with the offsets of the X and Y box texts: both 0: the
// no-offset message, and end; otherwise `picker` asks for the files (the
// window hides itself meanwhile), cancelled: end; then ShiftFiles over the
// chosen paths. The result's `end` is kNotStarted when it ended before
// ShiftFiles.
RunOutcome ShiftPickedFiles(std::string_view xText, std::string_view yText, Prompter& prompter,
                            RegistrationFilePicker& picker);

// The whole operation behind the menu entry `Sist` (the main window's
// Sist_Sist): on the first call of the program run (flags.shiftHintShown
// false) the instructions message, shiftHintShown becomes true, and nothing
// else (end kNotStarted); on every later call ShiftPickedFiles.
RunOutcome ShiftRasters(ToolFlags& flags, std::string_view xText, std::string_view yText,
                        Prompter& prompter, RegistrationFilePicker& picker);

}  // namespace planset
