// The registration-file tools of the main window's menu (the submenu
// "Редактирование файлов регистрации (*.TaB)"). Each entry calls one tool
// operation; the window only hides and shows itself around the file
// selection dialog and opens the raster type window.
#include "core/file/file.h"
#include "core/run_context.h"
#include "forms/run_questions.h"
#include "forms/run_undo.h"
#include "forms/tool_runs.h"
#include "tools/catalog_export.h"
#include "tools/file_picker.h"
#include "tools/raster_type.h"
#include "tools/reregister.h"
#include "tools/shift.h"
#include "ui/frm_main.h"
#include "ui/frm_rash.h"

namespace planset::ui {

// Tip_R: the registration files are chosen in the file selection dialog with
// this window hidden; Cancel brings it back, OK opens frmRash (created at its
// first show) for them. This window stays hidden until frmRash is left by
// "Отмена" or a run reaches its end-of-run message.
void FrmMain::StartRasterTypeChange() {
  SelectionDialogPicker picker(SelectionDialog(), selection_, [this] {
    Wub = DialogMode::kRegistrationFiles;
    hide();
  });
  std::optional<std::vector<std::string>> paths = picker.Pick();
  if (!paths) {
    show();
    return;
  }
  if (frmRash_ == nullptr) frmRash_ = new FrmRash(prompter_, files_, [this] { show(); }, this);
  frmRash_->SetHelpDirectories(helpDirectories_);
  frmRash_->ShowFor(std::move(*paths));
}

// Sist: the shift of the chosen rasters by the offsets in X and Y. This
// window is hidden while the file selection dialog is open and shown again
// when it closes, before the question and before the files are rewritten.
void FrmMain::Sist_Sist() {
  SelectionDialogPicker picker(
      SelectionDialog(), selection_,
      [this] {
        Wub = DialogMode::kRegistrationFiles;
        hide();
      },
      [this] { show(); });
  // After the selection, the question that says what will happen.
  ConfirmedShiftPicker confirmed(picker, prompter_, ShiftOffsetsFrom(settings_.X(), settings_.Y()));
  // Then the run's journal, before any file is touched.
  WindowJournal journal(files_);
  JournalStartingPicker journalled(confirmed, journal, prompter_, "shift",
                                   ShiftJournalOptions(settings_.X(), settings_.Y()));
  RunContext context(journal);
  ShiftRasters(context, toolFlags_, settings_.X(), settings_.Y(), prompter_, journalled);
}

// Otmena: the last run not undone, shown and asked about first.
void FrmMain::UndoLastOperation() { planset::UndoLastOperation(prompter_, files_); }

// Priv_Text: the control points of chosen registration files into a text
// catalog, through the platform's open and save dialogs.
void FrmMain::ExportCatalog() {
  RunContext context(files_);
  planset::ExportCatalog(context, toolFlags_, prompter_, CommonDialog1());
}

// Iz_Text: the re-registration of chosen registration files from a catalog
// of old and new coordinates, through the platform's open dialog.
void FrmMain::ReregisterFromCatalog() {
  RunContext context(files_);
  planset::ReregisterFromCatalog(context, toolFlags_, prompter_, CommonDialog1());
}

}  // namespace planset::ui
