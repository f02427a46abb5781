// The main window: scale, resolution and sheet size, the corner of the next
// sheet typed or stepped, the raster selection and the registration button,
// the menus of the tools, help and About.
//
// The window owns the program's one SheetSettings, RegistrationSession and
// FileSelection. The models are the state: the window mirrors SheetSettings
// through its observer and refreshes from RegistrationSession after each call,
// and it hands every action of the operator to them.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/file_selection.h"
#include "core/prompter.h"
#include "forms/raster_options.h"
#include "forms/registration_form.h"
#include "forms/run_undo.h"
#include "forms/settings_file.h"
#include "forms/tool_flags.h"
#include "raster/raster_info.h"
#include "registration/raster_press.h"
#include "registration/registration_session.h"
#include "registration/sheet_settings.h"

class QDialog;
class QScrollBar;
class QThread;

namespace Ui {
class FrmMain;
}

namespace planset::ui {

class FrmEdit;
class FrmFilDial;
class FrmRash;
class FrmSheetMap;
class HelpWindow;

class FrmMain : public QMainWindow {
  Q_OBJECT

 public:
  // `prompter` shows every message of the window and of the operations it
  // runs, and must outlive the window. `dirProg` is the settings file's full
  // path, fixed for the whole run (DirProgFor of the start directory).
  // `files`: the file system the window's runs work on (the program's:
  // the platform's); it must outlive the window.
  FrmMain(Prompter& prompter, FileSystem& files, std::string dirProg, QWidget* parent = nullptr);
  ~FrmMain() override;

  // Start-up, before the window is shown: LoadSettings with the system's
  // formatting of 3.75. kEndProgram: the program is to end at once, without
  // showing the window and without writing the settings.
  LoadOutcome LoadSettings(const std::string& formatted375);

  // --- What the tools use --------------------------------------------------

  // The models. Setting a text of the settings (X, Y, Dx, Dy) updates the
  // window at once.
  SheetSettings& settings() { return settings_; }
  RegistrationSession& session() { return session_; }
  // The record the file selection dialog fills each time it closes; FileYes,
  // A, d and NameFilReG are the window's public variables of those names.
  FileSelection& selection() { return selection_; }
  Prompter& prompter() { return prompter_; }
  const std::string& dirProg() const { return dirProg_; }
  // The once-per-run flags of the registration-file tools (Flag1, Flag2, the
  // shift's instructions), all false at start.
  ToolFlags& toolFlags() { return toolFlags_; }

  // The mode of the file selection dialog for its next use; set just before
  // opening it (1 rasters, 2 workspace, 3 registration files).
  DialogMode Wub = DialogMode::kNone;

  // True once the hint before the workspace editor has been shown in this
  // run (ui/frm_main_workspace.cpp).
  bool workspaceHintShown = false;

  // The file selection dialog for modal use, created at its first use: the
  // window's own FrmFilDial unless tests put another in its place.
  FileSelectionDialog& SelectionDialog();
  // The window's own file selection window (the workspace entry opens it
  // without waiting), created at its first use.
  FrmFilDial& FilDial();
  // The platform's open and save dialogs (CommonDialog1).
  FileDialog& CommonDialog1();

  // The check box "Подсказки при первом запуске": the once-per-run hints are
  // shown only while it is ticked.
  bool PodskChecked() const;
  // The transparency option Op1 is chosen.
  bool Transparent() const;

  // The raster switches (chkFitRaster, chkCornerFromName, txtNamePattern),
  // remembered in the user's configuration directory (forms/raster_options.h).
  const raster::RasterWindowOptions& rasterOptions() const { return rasterOptions_; }

  // Copies the session's labels and button states into the window. The
  // window's own actions do it themselves; a tool that changes the session
  // calls it afterwards.
  void RefreshFromSession();

  // The tools of the menu (ui/frm_main_tools.cpp).
  void OpenWorkspaceEditor();    // Reg_Wor (ui/frm_main_workspace.cpp)
  void StartRasterTypeChange();  // Tip_R
  void Sist_Sist();              // Sist: shift of rasters
  void UndoLastOperation();      // Otmena: the last run taken back
  // The undo's progress window ("frmUndoProgress": prgUndo, lblUndo and the
  // stop button cmdStopUndo) while an undo runs on its worker thread;
  // nullptr when none runs.
  QDialog* undoProgress() const { return undoProgress_; }
  void ExportCatalog();          // Priv_Text
  void ReregisterFromCatalog();  // Iz_Text
  // Karta: the sheet map window (ui/frm_main_sheet_map.cpp), created at its
  // first show.
  void OpenSheetMap();
  FrmSheetMap* sheetMap() const { return frmSheetMap_; }

  // --- The window's own actions (each as the control or menu entry does) --

  void SelectRasters();           // cmdShowFilDial, Open_File_For_Reg
  void RegisterNext();            // CmdOk
  void ResetProcessedList();      // Command3
  void ShowRasterRequirements();  // left button over Picture1
  void ShowAbout();               // About
  void ShowHelp();                // Sod
  void ExitProgram();             // Exit: writes the settings, then ends
  void QuitProgram();             // Quit: ends without writing

  // --- Test and platform seams ---------------------------------------------

  // Puts `dialog` (not owned; nullptr restores the window's own) in place of
  // the file selection dialog for modal use.
  void SetSelectionDialog(FileSelectionDialog* dialog) { injectedDialog_ = dialog; }
  // Puts `dialog` (not owned; nullptr restores the platform's) in place of
  // the open and save dialogs.
  void SetCommonDialog(FileDialog* dialog) { injectedCommonDialog_ = dialog; }
  // The directories searched for the help file, in order. By default: the
  // program's directory, the working directory, and the data directory
  // beside the program (../share/planset).
  void SetHelpDirectories(std::vector<std::string> directories) {
    helpDirectories_ = std::move(directories);
  }
  const std::vector<std::string>& helpDirectories() const { return helpDirectories_; }
  // The file in which the file selection dialog remembers its directories
  // across program starts (FrmFilDial::SetRememberedDirectoriesFile); none
  // by default.
  void SetRememberedDirectoriesFile(std::string path);
  // The help window, once help has been shown; nullptr before.
  HelpWindow* helpWindow() const { return helpWindow_; }
  // Opens the help file's address (a file URL whose fragment is the topic)
  // in a program of the system; false when it could not. Without one
  // (the default), or when it fails, the help window shows the help.
  using HelpOpener = std::function<bool(const QUrl&)>;
  void SetHelpOpener(HelpOpener opener) { helpOpener_ = std::move(opener); }

 signals:
  // The program is to end now (Exit, Quit or the close box); every window
  // closes with it. The settings are already written when they are to be.
  void programEnding();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class SessionPrompter;
  void ConnectControls();
  void OnSettingsChanged(SheetField field);
  void PlacePixelCounts();
  void StepCorner(QScrollBar* bar, bool alongX);
  void StepExtent(QScrollBar* bar, bool alongX);
  void OnPicturePressed(Qt::MouseButton button, QPoint globalPosition);
  void EndProgram();
  // The file selection dialog's OK: in workspace mode the editor window is
  // shown (ui/frm_main_workspace.cpp).
  void WorkspaceConfirmed(DialogMode mode);
  // The raster check (ui/frm_main_raster.cpp): the switches, the current
  // raster read when it becomes current, its corner from its name, the size
  // and georeferencing lines.
  void SetUpRasterCheck();
  void RasterOptionsChanged();
  // The undo's worker (ui/frm_main_tools.cpp): its progress, its stop, its end.
  void ShowUndoProgress(size_t done);
  void StopUndo();
  void FinishUndo(UndoOutcome out);
  void CheckCurrentRaster();
  void ApplyNameCorner();
  void ShowRasterLines();
  // The press plan of the current raster: its reading and chkFitRaster
  // (the window never refuses a raster).
  raster::RasterPressPlan CurrentPressPlan() const;
  // The questions before a press that the switches ask for
  // (raster/press_questions.h): true when the press is to go on.
  bool AskBeforePress(Prompter& prompter);

  std::unique_ptr<Ui::FrmMain> ui_;
  Prompter& prompter_;
  FileSystem& files_;
  std::string dirProg_;
  SheetSettings settings_;
  RegistrationSession session_;
  // The registration's journal: one run from the first press after a
  // raster selection to the end of the session, a new selection or an undo.
  WindowJournal registrationFiles_{files_};
  RegistrationForm registration_{session_, registrationFiles_};
  FileSelection selection_;
  ToolFlags toolFlags_;

  FileSelectionDialog* injectedDialog_ = nullptr;
  FrmFilDial* filDial_ = nullptr;  // child of this window
  FileDialog* injectedCommonDialog_ = nullptr;
  std::unique_ptr<FileDialog> commonDialog_;
  std::vector<std::string> helpDirectories_;
  std::string rememberedDirectoriesFile_;
  HelpWindow* helpWindow_ = nullptr;  // child of this window
  HelpOpener helpOpener_;
  FrmEdit* frmEdit_ = nullptr;          // child of this window, created at its first show
  FrmRash* frmRash_ = nullptr;          // child of this window, created at its first show
  FrmSheetMap* frmSheetMap_ = nullptr;  // child of this window, created at its first show
  bool ending_ = false;

  std::unique_ptr<WindowUndo> undo_;
  QThread* undoThread_ = nullptr;
  QDialog* undoProgress_ = nullptr;  // child of this window while an undo runs
  std::atomic<bool> undoStop_{false};

  raster::RasterWindowOptions rasterOptions_;
  std::string rasterOptionsPath_;
  bool rasterOptionsFailureShown_ = false;
  std::string checkedRaster_;  // the raster that rasterInfo_ belongs to
  std::optional<Result<raster::RasterInfo>> rasterInfo_;
  std::string nameNote_;  // the corner from the name, when it could not be taken
  // The designed tooltips of lblFileName, lblFilRegName and lblRasterNote,
  // which the whole texts follow.
  std::array<QString, 3> baseTips_;
};

}  // namespace planset::ui
