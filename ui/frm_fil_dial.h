// The system's own file selection window: drive (volume) selector, directory
// tree, file list filtered by one pattern, pattern selector and the label
// with the path of the file in focus.
//
// One instance lives from its first use to the end of the program and is
// only hidden and shown again, so drive, directory and selection persist.
// It leaves the operator's choice in the FileSelection record it was given
// (owned by the main window, which also holds FileYes, A, d and NameFilReG).
#pragma once

#include <QDialog>
#include <memory>

#include "core/file_selection.h"
#include "core/prompter.h"

namespace Ui {
class FrmFilDial;
}

namespace planset::ui {

class FrmFilDial : public QDialog, public FileSelectionDialog {
  Q_OBJECT

 public:
  // `selection` and `prompter` must outlive the dialog.
  FrmFilDial(FileSelection& selection, Prompter& prompter, QWidget* parent = nullptr);
  ~FrmFilDial() override;

  // Modal use: shows the dialog in `mode` and returns when the operator
  // confirmed or cancelled; `selection` is the record given at construction
  // and is filled in place.
  void Run(DialogMode mode, FileSelection& selection) override;

  // Use without waiting (the workspace entry): shows the dialog in `mode`
  // and returns at once; confirmed() or cancelled() follows.
  void ShowWithoutWaiting(DialogMode mode);

  // The text of the path label (UTF-8).
  std::string pathLabel() const;

 signals:
  // OK was accepted; the dialog is hidden and `selection` filled.
  void confirmed(planset::DialogMode mode);
  // Cancel or the close box; the main window is to be shown again.
  void cancelled();

 private:
  struct Private;
  std::unique_ptr<Ui::FrmFilDial> ui_;
  std::unique_ptr<Private> d_;
};

}  // namespace planset::ui
