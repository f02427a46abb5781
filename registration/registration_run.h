// The registration run with the raster check: one press of the registration
// button (the main window's CmdOk) and the whole run over a list of rasters
// (planset-cli register), both through RegistrationSession.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/prompter.h"
#include "registration/registration_session.h"
#include "registration/sheet_settings.h"
#include "registration/corner_list.h"
#include "registration/name_pattern.h"
#include "registration/raster_press.h"
#include "core/run_outcome.h"

namespace planset::raster {

// One press of the registration button for the session's current raster,
// with `plan` (PlanRasterPress over that raster): a raster the plan refuses
// is not pressed (outcome kNoRaster, the session unchanged); otherwise
// RegisterNext with the plan's pixel positions.
PressResult PressWithPlan(RegistrationSession& session, const SheetSettings& settings,
                          bool transparent, Prompter& prompter, const RasterPressPlan& plan);

// After each raster the corner moves one sheet up along X (by Dx) or Y (by
// Dy), as the upper arrow of VS1 or VS2 moves it; or stays.
enum class CornerStepAxis { kNone, kX, kY };

struct RegisterRunOptions {
  int scale = 0;  // ClickScale
  int dpi = 0;    // ClickResolution
  // The first raster's corner (plain numbers); both empty: none given, each
  // raster's corner comes from its name or its list line.
  std::string x, y;
  // Either given: an arbitrary-size sheet with these extents (the other the
  // scale's); both empty: the standard sheet.
  std::string dx, dy;
  bool transparent = true;
  // The File line's type pattern; empty: "*." and each raster's own
  // extension in lower case.
  std::string pattern;
  CornerStepAxis step = CornerStepAxis::kNone;
  // Each raster's corner from its file name (a raster with a list line
  // takes the line's corner instead).
  std::optional<NamePattern> cornerFromName;
  RasterCheckOptions check;
};

struct RasterToRegister {
  std::string path;  // UTF-8
  // Its line of a corner list: the corner and, when given, the extents.
  std::optional<CornerListEntry> listed;
};

// What the run tells as it goes, in order; either may be empty.
struct RegisterRunLog {
  // A line for the log (English): a raster's size note or refusal, a name
  // that does not match the pattern.
  std::function<void(const std::string& line)> note;
  // A raster taken up, with its registration file's path.
  std::function<void(const FileReport& report, const std::string& tabPath)> done;
};

// The run over `rasters` in order, as one session (the duplicate questions
// compare every raster with every other and go to `prompter`, whose answer
// decides as the operator's would; the end-of-run message too). Each
// raster's sheet is set up afresh from `options`; its corner is, in this
// order, its list line's, the one its name gives, or the corner as it stands
// (the given one, stepped after every raster before). A raster that gets no
// corner (no list line, its name does not match, none given) is passed
// over. Each raster's report (path: the raster):
// - kRewritten: its registration file written (warnings: see
//   Replacement::warnings());
// - kSkipped: a duplicate question answered No;
// - kRefused: not registered: the raster check refused it, or it got no
//   corner; the run goes on with the next;
// - kFailed: the file could not be written (status: why), or the question
//   about a corner another raster has was answered Cancel (which in the
//   window keeps the raster for its corner to be changed); either way the
//   run goes on with the next raster.
// A stop request (core/stop_request.h) ends the run before a raster: end
// kInterrupted, notReached the rasters from there on; otherwise kCompleted.
RunOutcome RegisterRasters(const std::vector<RasterToRegister>& rasters,
                           const RegisterRunOptions& options, Prompter& prompter,
                           const RegisterRunLog& log = {});

}  // namespace planset::raster
