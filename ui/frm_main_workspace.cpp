// The main window's way into the workspace editor: the menu entry Reg_Wor
// opens the file selection dialog in workspace mode without waiting, with
// this window hidden; the dialog's OK opens the editor window frmEdit, its
// Cancel brings this window back (FilDial).
#include <QApplication>

#include "forms/editor_state.h"
#include "ui/frm_edit.h"
#include "ui/frm_fil_dial.h"
#include "ui/frm_main.h"

namespace planset::ui {

// Reg_Wor: the hint (once in a run, while Podsk is ticked), then this window
// hidden and the dialog shown in workspace mode; the dialog itself leads on.
void FrmMain::OpenWorkspaceEditor() {
  ShowWorkspaceHintOnce(PodskChecked(), workspaceHintShown, prompter_);
  FrmFilDial& dialog = FilDial();
  connect(&dialog, &FrmFilDial::confirmed, this, &FrmMain::WorkspaceConfirmed,
          Qt::UniqueConnection);
  hide();
  Wub = DialogMode::kWorkspace;
  dialog.ShowWithoutWaiting(Wub);
}

// The dialog's OK in workspace mode, from Reg_Wor or from the editor's
// "Открыть набор ": the editor is shown, created at its first show; showing
// it reads the chosen workspace.
void FrmMain::WorkspaceConfirmed(DialogMode mode) {
  if (mode != DialogMode::kWorkspace) return;
  if (frmEdit_ == nullptr) {
    FrmEditHost host;
    host.dialogCancelled = [this] { return selection_.otmena; };
    host.dialogPath = [this] { return FilDial().pathLabel(); };
    host.setWub = [this](DialogMode m) { Wub = m; };
    host.runFileDialog = [this] {
      FilDial().Run(Wub, selection_);
      return !selection_.otmena;
    };
    host.showMainWindow = [this] { show(); };
    frmEdit_ = new FrmEdit(prompter_, files_, std::move(host), this);
  }
  frmEdit_->show();
  frmEdit_->raise();
  frmEdit_->activateWindow();
}

}  // namespace planset::ui
