// Karta: the sheet map window of the menu "Задачи". It is created at its
// first show and afterwards shown again with its map; this window stays
// shown beside it. Its directory is chosen in the file selection dialog in
// the registration-file mode.
#include "ui/frm_main.h"
#include "ui/frm_sheet_map.h"
#include "ui/screen_fit.h"

namespace planset::ui {

void FrmMain::OpenSheetMap() {
  if (frmSheetMap_ == nullptr) {
    auto choose = [this]() -> std::optional<std::string> {
      Wub = DialogMode::kRegistrationFiles;
      SelectionDialog().Run(DialogMode::kRegistrationFiles, selection_);
      if (selection_.otmena || selection_.directory.empty()) return std::nullopt;
      return selection_.directory;
    };
    frmSheetMap_ = new FrmSheetMap(prompter_, files_, CommonDialog1(), choose, this);
  }
  FitIntoScreen(frmSheetMap_);
  frmSheetMap_->show();
  FitIntoScreen(frmSheetMap_);
  frmSheetMap_->raise();
  frmSheetMap_->activateWindow();
}

}  // namespace planset::ui
