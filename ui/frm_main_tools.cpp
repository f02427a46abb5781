// The registration-file tools of the main window's menu (the submenu
// "Редактирование файлов регистрации (*.TaB)"). Each entry calls one tool
// operation; the window only hides and shows itself around the file
// selection dialog and opens the raster type window.
#include <QDialog>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <utility>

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
#include "ui/utf8_text.h"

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
  if (frmRash_ == nullptr)
    frmRash_ = new FrmRash(
        prompter_, files_, [this] { show(); }, this);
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

namespace {

// Each file the undo has done, told to the window's thread.
class UndoProgressObserver final : public RunObserver {
 public:
  explicit UndoProgressObserver(std::function<void(size_t)> tell) : tell_(std::move(tell)) {}
  void FileDone(const FileReport&) override { tell_(++done_); }

 private:
  std::function<void(size_t)> tell_;
  size_t done_ = 0;
};

}  // namespace

// Otmena: the last run not undone, shown and asked about first (on this
// thread); then the undo on a worker thread while a progress window with a
// stop button stands over this one; then the end message.
void FrmMain::UndoLastOperation() {
  if (undoThread_ != nullptr) return;
  // A registration under way is a run of its own: presses after the undo
  // start another.
  registrationFiles_.EndForgettingIfNothingNoted();
  auto undo = std::make_unique<WindowUndo>(files_);
  if (!undo->Ask(prompter_)) return;
  undo_ = std::move(undo);
  undoStop_ = false;

  undoProgress_ = new QDialog(this);
  undoProgress_->setObjectName(QStringLiteral("frmUndoProgress"));
  undoProgress_->setWindowTitle(FromUtf8(kUndoTitle));
  undoProgress_->setWindowModality(Qt::WindowModal);
  undoProgress_->setMinimumWidth(360);
  auto* layout = new QVBoxLayout(undoProgress_);
  auto* label = new QLabel(
      FromUtf8("Отмена операции " + std::to_string(undo_->runNumber()) + "..."), undoProgress_);
  label->setObjectName(QStringLiteral("lblUndo"));
  auto* bar = new QProgressBar(undoProgress_);
  bar->setObjectName(QStringLiteral("prgUndo"));
  bar->setRange(0, static_cast<int>(undo_->files()));
  bar->setValue(0);
  auto* stop = new QPushButton(FromUtf8("Остановить"), undoProgress_);
  stop->setObjectName(QStringLiteral("cmdStopUndo"));
  layout->addWidget(label);
  layout->addWidget(bar);
  layout->addWidget(stop, 0, Qt::AlignRight);
  connect(stop, &QPushButton::clicked, this, &FrmMain::StopUndo);
  // Esc or the close box: the same as the stop button; the window stays
  // until the undo has stopped.
  connect(undoProgress_, &QDialog::rejected, this, [this] {
    StopUndo();
    if (undoProgress_ != nullptr) undoProgress_->show();
  });
  undoProgress_->show();

  WindowUndo* running = undo_.get();
  undoThread_ = QThread::create([this, running] {
    UndoProgressObserver observer([this](size_t done) {
      QMetaObject::invokeMethod(
          this, [this, done] { ShowUndoProgress(done); }, Qt::QueuedConnection);
    });
    UndoOutcome out = running->Run(StopToken([this] { return undoStop_.load(); }), &observer);
    QMetaObject::invokeMethod(
        this, [this, out] { FinishUndo(out); }, Qt::QueuedConnection);
  });
  undoThread_->start();
}

void FrmMain::ShowUndoProgress(size_t done) {
  if (undoProgress_ == nullptr) return;
  if (auto* bar = undoProgress_->findChild<QProgressBar*>(QStringLiteral("prgUndo"))) {
    bar->setValue(static_cast<int>(done));
  }
}

void FrmMain::StopUndo() {
  if (undoThread_ == nullptr || undoProgress_ == nullptr) return;
  undoStop_ = true;
  if (auto* stop = undoProgress_->findChild<QPushButton*>(QStringLiteral("cmdStopUndo"))) {
    stop->setEnabled(false);
  }
  if (auto* label = undoProgress_->findChild<QLabel*>(QStringLiteral("lblUndo"))) {
    label->setText(FromUtf8("Прерывание..."));
  }
}

void FrmMain::FinishUndo(UndoOutcome out) {
  undoThread_->wait();
  delete undoThread_;
  undoThread_ = nullptr;
  QDialog* progress = undoProgress_;
  undoProgress_ = nullptr;
  progress->hide();
  progress->deleteLater();
  std::unique_ptr<WindowUndo> undo = std::move(undo_);
  undo->ShowEnd(prompter_, out);
}

// Priv_Text: the control points of chosen registration files into a text
// catalog, through the platform's open and save dialogs. The catalog's
// journal is started once it has been chosen.
void FrmMain::ExportCatalog() {
  WindowJournal journal(files_);
  RunContext context(journal);
  planset::ExportCatalog(context, toolFlags_, prompter_, CommonDialog1(),
                         [&](const std::string& catalog) {
                           return journal.Start(prompter_, "export", {"-o", catalog});
                         });
}

// Iz_Text: the re-registration of chosen registration files from a catalog
// of old and new coordinates, through the platform's open dialog; its
// journal is started once the run is confirmed.
void FrmMain::ReregisterFromCatalog() {
  WindowJournal journal(files_);
  RunContext context(journal);
  planset::ReregisterFromCatalog(
      context, toolFlags_, prompter_, CommonDialog1(), [&](const std::string& catalog) {
        return journal.Start(prompter_, "reregister", {"--catalog", catalog});
      });
}

}  // namespace planset::ui
