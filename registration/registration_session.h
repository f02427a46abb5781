// The registration run: the picked rasters, the current one, and the list of
// rasters registered since the program started (or the last reset), which
// guards against registering a raster twice or giving two rasters one corner.
//
// The main window owns one session for the whole program run and mirrors its
// labels and button states after each call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/file_selection.h"
#include "core/prompter.h"
#include "core/status.h"
#include "registration/sheet_settings.h"

namespace planset {

struct ProcessedRaster {
  std::string tabPath;  // the registration file's full path
  std::string cornerY;  // CoordText of the corner's Y it was registered with
  std::string cornerX;  // CoordText of the corner's X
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
  Status status;  // kWriteFailed: why (English, for logs)
  std::vector<std::string> warnings;  // kWritten: see Replacement::warnings()
};

class RegistrationSession {
 public:
  static constexpr const char* kNoRasters = "Нет выбранных растров!";
  static constexpr const char* kNoRaster = "Не выбран растр!";

  // The raster selection: shows the hint (once per run, when `podsk`), opens
  // the dialog in raster mode and takes its outcome as the new work list.
  void SelectRasters(FileSelectionDialog& dialog, FileSelection& selection, Prompter& prompter,
                     bool podsk);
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
  // The press of the registration button. The file's pixel positions are
  // YDpi (width) and XDpi (height) of `settings`, or `pixels` when given.
  PressResult RegisterNext(const SheetSettings& settings, bool transparent, Prompter& prompter,
                           std::optional<RasterPixels> pixels = std::nullopt);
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
  bool selectionHintShown() const { return selectionHintShown_; }
  const std::string& lblFileName() const { return lblFileName_; }
  const std::string& lblFilRegName() const { return lblFilRegName_; }
  bool cmdOkEnabled() const { return cmdOkEnabled_; }
  bool command3Enabled() const { return command3Enabled_; }

 private:
  void SelectFirst();
  void EndRun(Prompter& prompter);

  std::string workDirectory_;
  std::vector<FileEntry> workEntries_;
  std::string workPattern_;
  std::optional<size_t> currentIndex_;
  std::string Filreg_;
  std::vector<ProcessedRaster> processed_;
  int32_t registeredCount_ = 0;
  bool stayOnRaster_ = false;
  bool selectionHintShown_ = false;
  std::string lblFileName_ = kNoRasters;
  std::string lblFilRegName_ = kNoRaster;
  bool cmdOkEnabled_ = false;
  bool command3Enabled_ = false;
};

}  // namespace planset
