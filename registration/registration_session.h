// The registration run: the picked rasters, the current one, and the list of
// rasters registered since the program started (or the last reset), which
// guards against registering a raster twice or giving two rasters one corner.
//
// The main window owns one session for the whole program run and mirrors its
// labels and button states after each call; the run over a list of rasters
// (registration_run.h) makes one of its own. The session asks no one: what
// a press does with a raster met again, or with a corner another raster
// has, is its caller's decision (forms/registration_form.h asks the
// operator, the run has its policy).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/file/file.h"
#include "core/file_selection.h"
#include "core/status.h"
#include "registration/sheet_settings.h"

namespace planset {

struct ProcessedRaster {
  std::string tabPath;     // the registration file's full path
  std::string cornerY;     // CoordText of the corner's Y it was registered with
  std::string cornerX;     // CoordText of the corner's X
  std::string rasterPath;  // the raster's full path, for the questions that name it
};

// The pixel positions of a registration file's corners when they are the
// raster's own width and height rather than the sheet's pixel counts.
struct RasterPixels {
  long long width = 0;   // columns
  long long height = 0;  // rows
};

// What one press of the registration button did.
enum class PressOutcome {
  kNoRaster,     // no raster was current: nothing happened
  kWritten,      // the file was written
  kSkipped,      // a duplicate question was answered No
  kStayed,       // answered Cancel: the raster stays current
  kWriteFailed,  // the file could not be written: the raster stays current
};

struct PressResult {
  PressOutcome outcome = PressOutcome::kNoRaster;
  Status status;                      // kWriteFailed: why (kInvalidInput: the raster's name is
                                      // not in Windows-1251; otherwise the file layer's failure)
  std::vector<std::string> warnings;  // kWritten: see Replacement::warnings()
  // kWritten: ok, or why the file's directory could not be forced to the
  // disk after the rename (the file holds its new content all the same).
  Status notDurable = Status::Ok();
  // The press was the run's last (no selected raster after it): the
  // registration button is disabled and the caller ends the run (EndRun),
  // after telling the count (registeredCount()).
  bool endsRun = false;
};

// What a press finds before it writes, when the raster or its corner was
// registered since the program started (or the last reset).
struct CornerRepeat {
  enum class Kind : uint8_t {
    // The raster again, on the corner it was registered with (the window
    // asks "Повтор растра с прежними координатами!", Yes/No).
    kSameCorner,
    // Another raster has the corner ("Совпадение координат у разных
    // растров!", Yes/No/Cancel).
    kCornerOfAnother,
    // The raster again, on another corner ("Повторная регистрация растра!",
    // Yes/No/Cancel); registered, its recorded corner becomes the new one.
    kNewCorner,
  };
  Kind kind = Kind::kSameCorner;
  std::string raster;       // the current raster's path
  std::string otherRaster;  // kCornerOfAnother: the raster that has the corner
};

// What becomes of the press: the file written; the raster passed over
// (not counted, the next one current); or the raster kept current, nothing
// written, for its corner to be changed (the window's Cancel).
enum class RepeatDecision : uint8_t { kRegister, kSkip, kKeepCurrent };

// Decides a press that meets a repeat; asked at most once a press.
using RepeatDecider = std::function<RepeatDecision(const CornerRepeat&)>;

class RegistrationSession {
 public:
  static constexpr const char* kNoRasters = "Нет выбранных растров!";
  static constexpr const char* kNoRaster = "Не выбран растр!";

  // A raster selection's outcome: confirmed, the new work list
  // (BeginRun); cancelled, no raster current and the button disabled.
  void TakeSelection(const FileSelection& selection);
  // Takes a work list as a confirmed selection does: the run's count starts
  // at 0 and the first selected entry becomes current.
  void BeginRun(std::string directory, std::vector<FileEntry> entries, std::string pattern);
  // Makes entry `p` of the work list the current raster.
  void SetCurrentRaster(size_t p);
  // Leaves the current raster unregistered (a press of it answered Cancel
  // no longer counts) and makes the next selected entry current: false (the
  // current one stays) when there is none.
  bool PassOverCurrent();
  // The type pattern of the File line for the presses from now on.
  void SetWorkPattern(std::string pattern) { workPattern_ = std::move(pattern); }
  // The press of the registration button: the current raster's file
  // written on `files` with the corner and extents of `settings`. Its pixel
  // positions are YDpi (width) and XDpi (height) of `settings`, or `pixels`
  // when given. A repeat (see CornerRepeat) goes to `decide` (none: kSkip).
  PressResult RegisterNext(FileSystem& files, const SheetSettings& settings, bool transparent,
                           const RepeatDecider& decide,
                           std::optional<RasterPixels> pixels = std::nullopt);
  // The end of a run after its last press (PressResult::endsRun): no raster
  // current, the labels back to "Нет выбранных растров!" / "Не выбран растр!".
  void EndRun();
  // The reset button: the processed list becomes empty.
  void ResetProcessedList();
  // A change of the corner texts: enables the registration button once a
  // file has been clicked in the file selection dialog.
  void CornerChanged(bool fileYes);

  // State, read by the window.
  const std::string& workDirectory() const { return workDirectory_; }
  const std::vector<FileEntry>& workEntries() const { return workEntries_; }
  const std::string& workPattern() const { return workPattern_; }
  // The work list's entry that is current; none between runs.
  const std::optional<size_t>& currentIndex() const { return currentIndex_; }
  // The current raster's registration file.
  const std::string& Filreg() const { return Filreg_; }
  const std::vector<ProcessedRaster>& processed() const { return processed_; }
  int32_t registeredCount() const { return registeredCount_; }
  bool stayOnRaster() const { return stayOnRaster_; }
  const std::string& lblFileName() const { return lblFileName_; }
  const std::string& lblFilRegName() const { return lblFilRegName_; }
  bool cmdOkEnabled() const { return cmdOkEnabled_; }
  bool command3Enabled() const { return command3Enabled_; }

 private:
  void SelectFirst();

  std::string workDirectory_;
  std::vector<FileEntry> workEntries_;
  std::string workPattern_;
  std::optional<size_t> currentIndex_;
  std::string Filreg_;
  std::vector<ProcessedRaster> processed_;
  int32_t registeredCount_ = 0;
  bool stayOnRaster_ = false;
  std::string lblFileName_ = kNoRasters;
  std::string lblFilRegName_ = kNoRaster;
  bool cmdOkEnabled_ = false;
  bool command3Enabled_ = false;
};

}  // namespace planset
