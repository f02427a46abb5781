// The registration run over a list of rasters (planset-cli register): each
// raster's sheet set up from numbers, its corner from the options, its list
// line or its name, the raster check, and one press of the session's
// registration for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/run_context.h"
#include "core/run_outcome.h"
#include "registration/corner_list.h"
#include "registration/name_pattern.h"
#include "registration/raster_press.h"
#include "registration/registration_session.h"

namespace planset::raster {

// After each raster the corner moves one sheet up along X (by Dx) or Y (by
// Dy), as the upper arrow of VS1 or VS2 moves it; or stays.
enum class CornerStepAxis { kNone, kX, kY };

struct RegisterRunOptions {
  int scale = 0;  // the scale's denominator (ClickScale)
  int dpi = 0;    // the scanning resolution (ClickResolution)
  // The first raster's corner; none: each raster's corner comes from its
  // name or its list line.
  std::optional<double> x, y;
  // Either given: an arbitrary-size sheet with these extents (the other the
  // scale's; one not above 0 the scale's grid step); neither: the standard
  // sheet.
  std::optional<double> dx, dy;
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

// What the run does where the window would ask.
struct RegisterRunPolicy {
  // A raster whose corner another raster of the run got, or a raster met
  // again: registered all the same, or passed over (reported kSkipped).
  enum class Repeat : uint8_t { kRegister, kSkip };
  Repeat repeat = Repeat::kSkip;
  // A raster not registered (no corner, refused by the size check, its file
  // not written): pass over it, or stop the run there.
  FileDecision notDone = FileDecision::kSkip;
};

struct RasterToRegister {
  std::string path;  // UTF-8
  // Its line of a corner list: the corner and, when given, the extents.
  std::optional<CornerListEntry> listed;
};

// Why a raster was not registered, beside its report.
enum class NotRegistered : uint8_t {
  kNone,         // registered
  kNoCorner,     // no list line, its name does not match, no corner given
  kSizeDeparts,  // --strict-size: refused by the raster check
  kRepeat,       // a repeat passed over by the policy (see repeat)
  kWriteFailed,  // the file could not be written (the report's status)
};

// What the run found about one raster besides its report.
struct RasterNotes {
  std::string tabPath;  // its registration file
  NotRegistered why = NotRegistered::kNone;
  std::optional<CornerRepeat> repeat;  // the repeat met, registered or not
  // The raster check: the size of a raster that departs; why one could not
  // be read (with --fit-raster or --strict-size).
  std::optional<SizeCheck> departs;
  Status unread;
  // Its name did not match the pattern; the corner stayed as it was.
  bool nameMismatch = false;
  std::string cornerX, cornerY;  // the corner it was registered with (texts)
};

struct RegisterRunResult {
  // Each raster's report (path: the raster), in order:
  // - kRewritten: its registration file written (warnings: see
  //   Replacement::warnings());
  // - kNotDurable: written, its directory not forced to the disk after the
  //   rename (status: why; counted as registered);
  // - kSkipped: a repeat passed over;
  // - kRefused: no corner, or refused by the raster check;
  // - kFailed: the file could not be written (status: why).
  // End kCompleted; kStopped when the policy stopped at a raster not
  // registered (notReached: the rasters after it); kInterrupted by the stop
  // token (notReached: the rasters from there on).
  RunOutcome out;
  std::vector<RasterNotes> notes;  // one for each of out.files
  int32_t registered = 0;          // the session's count at the end
};

// The run over `rasters` in order as one session, on the context's file
// system: the repeats compare every raster with every other. Each raster's
// sheet is set up afresh from `options`; its corner is, in this order, its
// list line's, the one its name gives, or the corner as it stands (the
// given one, stepped after every raster before). Each report is told to the
// context's observer as soon as it is final; the stop token is asked before
// each raster.
RegisterRunResult RegisterRasters(RunContext& context, const std::vector<RasterToRegister>& rasters,
                                  const RegisterRunOptions& options,
                                  const RegisterRunPolicy& policy = {});

}  // namespace planset::raster
