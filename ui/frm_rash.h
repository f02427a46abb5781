// The raster type window (frmRash): the operator chooses the raster type
// (one of six options, or none: the File lines stay) and the transparency for
// the registration files picked before the window opened, and presses
// "Установить" to rewrite them.
//
// The window holds no rule of its own: its controls mirror a
// RasterTypeChoice, and "Установить" runs ChangeRasterType over the paths it
// was shown with. What lies outside the window (the main window) is reached
// through a callback, so the window does not depend on the main window's
// class.
//
// One instance lives from its first show to the end of the program and is
// only hidden and shown again, so type and transparency persist between uses
// ("Отмена" clears the type).
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/prompter.h"
#include "core/run_outcome.h"
#include "tools/raster_type.h"

class QRadioButton;

namespace Ui {
class FrmRash;
}

namespace planset::ui {

class FrmRash : public QDialog {
  Q_OBJECT

 public:
  // `prompter` shows the run's messages and the About box and must outlive
  // the window. `showMainWindow` shows the main window; it is called when the
  // operator leaves the window ("Отмена", the close box, Esc) and after the
  // end-of-run message of a run that reached it. All options start off, the
  // transparency on.
  // `files` must outlive the window.
  FrmRash(Prompter& prompter, FileSystem& files, std::function<void()> showMainWindow,
          QWidget* parent = nullptr);
  ~FrmRash() override;

  // The directories the About box looks in for the help file (the main
  // window's); none by default.
  void SetHelpDirectories(std::vector<std::string> directories) {
    helpDirectories_ = std::move(directories);
  }

  // Shows the window modally (over all other windows, without waiting) with
  // `paths` (UTF-8, in order) as the files of the next runs. The choice is
  // the one the window was left with.
  void ShowFor(std::vector<std::string> paths);

  // The present choice: RasterTypeCode of the option that is on (0: none)
  // and Ch1.
  const RasterTypeChoice& choice() const { return choice_; }
  // The files "Установить" works on.
  const std::vector<std::string>& paths() const { return paths_; }
  // What the last run did (end kNotStarted before the first).
  const RunOutcome& lastRun() const { return lastRun_; }

  // "Отмена", as the button, the close box and Esc do it.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ChooseType(uint8_t code);
  void TransparencyClicked(bool on);
  void ResetType();
  void Cancel();
  void Run();
  void ShowAbout();
  // Copies the choice into the controls.
  void Mirror();

  std::unique_ptr<Ui::FrmRash> ui_;
  Prompter& prompter_;
  FileSystem& files_;
  std::function<void()> showMainWindow_;
  RasterTypeChoice choice_;
  std::vector<std::string> paths_;
  RunOutcome lastRun_;
  std::vector<std::pair<QRadioButton*, uint8_t>> options_;
  bool placed_ = false;
  std::vector<std::string> helpDirectories_;
};

}  // namespace planset::ui
