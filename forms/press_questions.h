// The questions at the press of the registration button before anything is
// written, each switched on by the operator (the window's raster switches):
// with the size check, a raster more than 0.5 % off its sheet, or one whose
// size could not be read; with the question about earlier files, a
// registration file already on disk that this program run has not written.
// Yes to every question lets the press go on; No to any of them ends it with
// nothing written and the raster still current, so that the corner or the
// sheet can be changed.
//
// And the step after a press: with "Следующий планшет после регистрации"
// the corner moves on one sheet, as the command line's --step does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "raster/raster_info.h"
#include "registration/registration_session.h"
#include "registration/sheet_settings.h"

namespace planset::raster {

// A registration file that stands on disk before a press.
struct EarlierRegistration {
  int64_t modified = 0;  // seconds since 1970-01-01 UTC
  // Its lower-left corner, the least northing and easting of its control
  // points (X, Y in metres); none when it has no control point that can be
  // read.
  std::optional<double> cornerX, cornerY;
};

// The registration file at `tabPath` when one is there and `session` has not
// registered it since the program started or the last reset (those are the
// duplicate questions' business); none otherwise, and none when it cannot
// be examined.
// Looked at on `files`.
std::optional<EarlierRegistration> FindEarlierRegistration(FileSystem& files,
                                                           const RegistrationSession& session,
                                                           const std::string& tabPath);

struct PressQuestion {
  std::string title;
  std::string text;
  Icon icon = Icon::kQuestion;
  Buttons buttons = Buttons::kYesNo;
};

struct PressCheckInput {
  std::string raster;  // the current raster's path
  // The raster's reading (none: not read, nothing is asked about its size).
  const Result<RasterInfo>* info = nullptr;
  bool sizeCheck = false;
  bool askEarlier = false;
  std::optional<EarlierRegistration> earlier;
};

// The questions for one press, in the order they are asked: the size, then
// the earlier file.
std::vector<PressQuestion> QuestionsBeforePress(const PressCheckInput& input,
                                                const SheetSettings& settings);

// Asks `questions` in order through `prompter`: true when every one was
// answered Yes (also when there is none).
bool AnsweredYes(const std::vector<PressQuestion>& questions, Prompter& prompter);

// The local date and time of `seconds` since 1970 UTC: "24.12.2026 15:07".
std::string LocalTimeText(int64_t seconds);

// The corner's axis the next-sheet step moves along.
enum class NextSheetAxis { kX, kY };

// True when a press with `outcome` moves the corner on: the raster was
// written or skipped and the run goes on (`nextRaster`: a raster is current
// after the press); a Cancel answer, a refused press and a failed write keep
// the corner where it is, and so does the end of the run (the corner of the
// last sheet stays in the boxes, and Регистрация stays disabled).
bool StepsToTheNextSheet(PressOutcome outcome, bool nextRaster);

// Moves the corner of `settings` one sheet up along `axis`: X by Dx or Y by
// Dy, as the command line's --step does.
void StepToTheNextSheet(SheetSettings& settings, NextSheetAxis axis);

}  // namespace planset::raster
