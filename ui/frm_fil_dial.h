// The system's own file selection window: drive (volume) selector, directory
// tree, file list filtered by one pattern, pattern selector and the label
// with the path of the file in focus.
//
// One instance lives from its first use to the end of the program and is
// only hidden and shown again, so drive, directory and selection persist.
// It leaves the operator's choice in the FileSelection record it was given
// (owned by the main window, which also holds FileYes, A, d and NameFilReG).
//
// Beside the drive selector the recent directories can be chosen, and the
// path box txtPath takes a typed or pasted path (Enter moves the tree there,
// or to a file's directory with the file in focus). With a file to remember
// them in, the dialog keeps the last directory confirmed in each mode across
// program starts and goes there at the first use of that mode in a run.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/file_selection.h"
#include "core/prompter.h"

namespace Ui {
class FrmFilDial;
}

namespace planset::ui {

// One entry of the drive selector: a mounted volume (a drive on systems with
// drive letters).
struct VolumeInfo {
  std::string root;   // its root directory with native separators: "/", "C:\"
  std::string name;   // the volume name, may be empty
  bool ready = true;  // false for a volume that cannot be read (no medium)
};

// Gives the volumes the drive selector offers. Asked at load, each time the
// dialog is shown and at each drive change (to learn whether the chosen one
// is ready).
using VolumeLister = std::function<std::vector<VolumeInfo>()>;

class FrmFilDial : public QDialog, public FileSelectionDialog {
  Q_OBJECT

 public:
  // `selection`, `prompter` and `files` (what the dialog lists and examines
  // is read there) must outlive the dialog.
  // The drive selector lists the system's mounted volumes (MountedVolumes).
  FrmFilDial(FileSelection& selection, Prompter& prompter, FileSystem& files,
             QWidget* parent = nullptr);
  // The same with the volumes given by `volumes` (tests, other platforms).
  FrmFilDial(FileSelection& selection, Prompter& prompter, FileSystem& files, VolumeLister volumes,
             QWidget* parent = nullptr);
  ~FrmFilDial() override;

  // The mounted volumes of this system, sorted by their root, each root once;
  // on Windows its drive letters (an empty CD drive listed as not ready).
  // A ready volume whose root `files` does not see as a directory is left out.
  static std::vector<VolumeInfo> MountedVolumes(FileSystem& files);

  // The file of remembered directories in the user's configuration
  // directory (RememberedDirectoriesPath: "directories.txt" in the
  // program's own folder there).
  static std::string DefaultRememberedDirectoriesFile();

  // The file where the directories are remembered across program starts
  // (RememberedDirectories, forms/remembered_directories.h); read at once,
  // written at each OK. Empty, the default: nothing is remembered beyond the
  // run, and the recent list holds this run's directories only.
  void SetRememberedDirectoriesFile(std::string path);

  // Modal use: shows the dialog in `mode` and returns when the operator
  // confirmed or cancelled; `selection` is the record given at construction
  // and is filled in place (another record passed here receives a copy).
  void Run(DialogMode mode, FileSelection& selection) override;

  // Use without waiting (the workspace entry): shows the dialog in `mode`
  // and returns at once; confirmed() or cancelled() follows.
  void ShowWithoutWaiting(DialogMode mode);

  // The file system the dialog reads through from now on, in place of the
  // one it was made with. `fs` must outlive the dialog.
  void UseFileSystem(FileSystem& fs);

  // The text of the path label (UTF-8).
  std::string pathLabel() const;

  // The mode of the present or last use.
  DialogMode mode() const;

  // True while the names of a large directory are being put in order in a
  // thread (the file list fills when they come).
  bool sortingNames() const;

  // Cancel, as the button, Esc and the close box do it.
  void reject() override;

 protected:
  // The operator coming back to the dialog (its window activated) has the
  // directory shown looked at again: one removed meanwhile gives way to its
  // nearest existing parent, whether or not the system reported the removal.
  void changeEvent(QEvent* event) override;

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
