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
#include <vector>

#include "core/file_selection.h"
#include "core/prompter.h"
#include "core/status.h"
#include "core/sheet_settings.h"

namespace planset {

struct ProcessedRaster {
  std::string tabPath;  // the registration file's full path
  std::string cornerY;  // CoordText of the corner's Y it was registered with
  std::string cornerX;  // CoordText of the corner's X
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
  std::string workDirectory;
  std::vector<FileEntry> workEntries;
  std::string workPattern;
  std::optional<size_t> currentIndex;
  std::string Filreg;
  std::vector<ProcessedRaster> processed;
  int32_t registeredCount = 0;
  bool stayOnRaster = false;
  bool selectionHintShown = false;
  std::string lblFileName = kNoRasters;
  std::string lblFilRegName = kNoRaster;
  bool cmdOkEnabled = false;
  bool command3Enabled = false;

 private:
  void SelectFirst();
  void EndRun(Prompter& prompter);
};

}  // namespace planset
