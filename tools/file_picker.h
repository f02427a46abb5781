// How a tool asks for the registration files it works on.
//
// The main window passes a SelectionDialogPicker: the system's file selection
// dialog in its registration-file mode, with the window hiding itself before
// the dialog opens and showing itself again when it closes. The command-line
// program passes a FixedPathsPicker with the paths it was given.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/file_selection.h"

namespace planset {

class RegistrationFilePicker {
 public:
  virtual ~RegistrationFilePicker() = default;
  // The chosen files' full paths (UTF-8) in order, or nothing when the
  // operator cancelled. An empty list is a confirmed choice of no file.
  virtual std::optional<std::vector<std::string>> Pick() = 0;
};

// Runs `dialog` in mode kRegistrationFiles over `selection` (both owned by
// the caller and outliving the picker). `beforeOpen` runs just before the
// dialog opens, `afterClose` just after it closes, cancelled or not; either
// may be empty. The paths are SelectedPaths(selection); cancelled when
// `selection.otmena` is true.
class SelectionDialogPicker : public RegistrationFilePicker {
 public:
  SelectionDialogPicker(FileSelectionDialog& dialog, FileSelection& selection,
                        std::function<void()> beforeOpen = {},
                        std::function<void()> afterClose = {});
  std::optional<std::vector<std::string>> Pick() override;

 private:
  FileSelectionDialog& dialog_;
  FileSelection& selection_;
  std::function<void()> beforeOpen_;
  std::function<void()> afterClose_;
};

// Always the same paths; never cancelled.
class FixedPathsPicker : public RegistrationFilePicker {
 public:
  explicit FixedPathsPicker(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  std::optional<std::vector<std::string>> Pick() override { return paths_; }

 private:
  std::vector<std::string> paths_;
};

}  // namespace planset
