// The window "Карта планшетов": every sheet of an archive on one map, with
// what is wrong with it.
//
// The operator gives a directory (typed into the path box or chosen in the
// system's own file selection dialog) and presses "Показать": the archive
// check runs in a thread of its own while a progress bar shows how far it
// is and "Прервать" stops it; the window stays responsive. Then every
// sheet's footprint is drawn to scale with its raster's name, coloured by
// its problems, empty cells dashed in red; the problems stand in the list
// beside the map. A click on a sheet or on a list entry selects both and
// shows the files. The picture is saved as PNG or SVG through the safe
// replace.
#pragma once

#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/archive_check.h"
#include "core/file/file.h"
#include "core/prompter.h"

class QThread;

namespace Ui {
class FrmSheetMap;
}

namespace planset::ui {

class FrmSheetMap : public QWidget {
  Q_OBJECT

 public:
  // The check itself; tests put a slower one in its place.
  using Loader = std::function<Result<archive::ArchiveReport>(const archive::CheckRequest&,
                                                              const archive::CheckControl&)>;
  // Opens a directory chooser; none when the operator cancelled.
  using DirectoryChooser = std::function<std::optional<std::string>()>;

  // `prompter` and `fileDialog` (the save dialog) must outlive the window.
  // `files`: what the check reads through; it must outlive the window.
  FrmSheetMap(Prompter& prompter, FileSystem& files, FileDialog& fileDialog,
              DirectoryChooser chooseDirectory, QWidget* parent = nullptr);
  ~FrmSheetMap() override;  // stops and waits for a running check

  // Starts the check of `directory` (as "Показать" does with the path box).
  void Load(const std::string& directory);
  // Stops a running check ("Прервать").
  void StopLoading();
  bool loading() const { return thread_ != nullptr; }

  // The report shown, none before the first complete load.
  const archive::ArchiveReport* report() const { return report_.get(); }
  // The selected sheet, if one is.
  std::optional<size_t> currentSheet() const { return currentSheet_; }

  // Selects a sheet, in the map and in the list, as a click on it does.
  void SelectSheet(std::optional<size_t> sheet);
  // Saves the picture (as "Сохранить рисунок..." after the save dialog).
  Status SavePicture(const std::string& path);

  void SetLoader(Loader loader) { loader_ = std::move(loader); }

  // The directory of the archive the map shows; empty while it shows none.
  const std::string& shownDirectory() const { return shownDirectory_; }

 signals:
  // The check ended: shown, stopped or failed.
  void loadFinished();

 private:
  void OnLoadClicked();
  void OnBrowse();
  void OnSave();
  void OnProblemSelected();
  // What the loading thread hands over: the check's outcome and, for a
  // report, what the window shows of it, made there too.
  struct Loaded;
  void OnFinished(std::shared_ptr<Loaded> loaded);
  void ShowReport(Loaded& loaded);
  void ShowFiles(std::optional<size_t> sheet, std::optional<size_t> problem);
  void SetLoadingState(bool on);
  // A click on the map: the sheet or the gap under the pointer is selected
  // and the view stays where it is.
  void OnMapSheetClicked(std::optional<size_t> sheet);
  void OnMapGapClicked(size_t problem);
  void SelectSheetAt(std::optional<size_t> sheet, bool bringIntoView);

  std::unique_ptr<Ui::FrmSheetMap> ui_;
  Prompter& prompter_;
  FileSystem& files_;
  FileDialog& fileDialog_;
  DirectoryChooser chooseDirectory_;
  Loader loader_;
  std::unique_ptr<archive::ArchiveReport> report_;
  std::optional<size_t> currentSheet_;
  QThread* thread_ = nullptr;
  std::atomic<bool> cancel_{false};
  bool syncing_ = false;  // a selection being copied from the map to the list
  bool fromMap_ = false;  // a selection made by a click on the map
  std::string shownDirectory_;
  std::string loadingDirectory_;
  std::string folderFile_;  // where the last folder is remembered
};

}  // namespace planset::ui
