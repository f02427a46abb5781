/*
 * Turns one run of the selection dialog into a list of paths: the dialog is given the shared
 * selection_, and Pick() reads the outcome from it once Run() has returned.
 */
#include "tools/file_picker.h"

namespace planset {

SelectionDialogPicker::SelectionDialogPicker(FileSelectionDialog& dialog, FileSelection& selection,
                                             std::function<void()> beforeOpen,
                                             std::function<void()> afterClose)
    : dialog_(dialog),
      selection_(selection),
      beforeOpen_(std::move(beforeOpen)),
      afterClose_(std::move(afterClose)) {}

std::optional<std::vector<std::string>> SelectionDialogPicker::Pick() {
  if (beforeOpen_) beforeOpen_();
  dialog_.Run(DialogMode::kRegistrationFiles, selection_);
  if (afterClose_) afterClose_();
  // Tested only after afterClose_ has run, so cancelling does not skip that call.
  if (selection_.otmena) return std::nullopt;
  return SelectedPaths(selection_);
}

}  // namespace planset
