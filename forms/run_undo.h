// The window's side of the run journals (journal/): the journal each
// rewriting run of the windows starts before it touches a file, and the
// menu entry Задачи → "Отменить последнюю операцию…", which shows the last
// run not undone (its tool, time, number of files, the offsets or the
// type), asks before it restores anything ("Нет" the default), takes the
// run back and ends with the numbers of files restored and left.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/prompter.h"
#include "core/run_context.h"
#include "journal/journalled_files.h"
#include "journal/run_journal.h"
#include "journal/undo.h"
#include "registration/sheet_settings.h"
#include "tools/file_picker.h"
#include "tools/raster_type.h"

namespace planset {

inline constexpr std::string_view kUndoTitle = "Отмена операции";

// The journal of one run of the windows, and the file system the run is
// given: the journalled one once Start succeeded, the plain one before (a
// run context can be made before the files are chosen).
class WindowJournal final : public FileSystem {
 public:
  // The journals in `directory` (empty: RunsDirectory()), written on `files`.
  explicit WindowJournal(FileSystem& files, std::string directory = {});
  ~WindowJournal();
  // Starts the journal of `tool` with its options; when it cannot be
  // written the operator is told why and false returned: the run must not
  // start.
  bool Start(Prompter& prompter, const std::string& tool, std::vector<std::string> options,
             int undoes = 0);
  // The journalled file system once started, else the one given.
  FileSystem& files();
  bool started() const { return run_.started(); }
  // Closes the journal: the files the run did stay in it; the next Start
  // begins another run.
  void End() { run_.End(); }
  // As End; a journal that holds no file is removed (the registration
  // session, started at its first press, that wrote nothing).
  void EndForgettingIfNothingNoted() { run_.EndForgettingIfNothingNoted(); }

  Result<FileInfo> Stat(const std::string& path) override { return files().Stat(path); }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    return files().OpenForReading(path);
  }
  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override {
    return files().BeginReplace(target, options);
  }
  Status SyncFileSystemOf(const std::string& path) override {
    return files().SyncFileSystemOf(path);
  }
  Status SyncDirectory(const std::string& directory) override {
    return files().SyncDirectory(directory);
  }
  Status Remove(const std::string& path) override { return files().Remove(path); }
  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    return files().List(directory);
  }
  Result<std::vector<ListedFile>> ListRegularFiles(const std::string& directory,
                                                   size_t limit) override {
    return files().ListRegularFiles(directory, limit);
  }
  std::string CurrentDirectory() override { return files().CurrentDirectory(); }
  Result<std::unique_ptr<AppendableFile>> OpenForAppend(const std::string& path) override {
    return files().OpenForAppend(path);
  }
  // The run reaches its files through the directories it holds, as it does
  // without a journal.
  std::shared_ptr<const DirectoryHandle> OpenDirectory(const std::string& directory,
                                                       FileId& id) override {
    return files().OpenDirectory(directory, id);
  }
  Status MakeDirectories(const std::string& path) override { return files().MakeDirectories(path); }
  Result<std::string> MakePrivateDirectory(const std::string& directory,
                                           const std::string& prefix) override {
    return files().MakePrivateDirectory(directory, prefix);
  }
  Status RemoveEmptyDirectory(const std::string& path) override {
    return files().RemoveEmptyDirectory(path);
  }

 private:
  JournalledRun run_;
  std::string directory_;
};

// A file selection after which the run's journal is started: no files
// (a cancelled selection) when it cannot be written, the operator told why.
class JournalStartingPicker : public RegistrationFilePicker {
 public:
  JournalStartingPicker(RegistrationFilePicker& inner, WindowJournal& journal, Prompter& prompter,
                        std::string tool, std::vector<std::string> options)
      : inner_(inner),
        journal_(journal),
        prompter_(prompter),
        tool_(std::move(tool)),
        options_(std::move(options)) {}
  std::optional<std::vector<std::string>> Pick() override;

 private:
  RegistrationFilePicker& inner_;
  WindowJournal& journal_;
  Prompter& prompter_;
  std::string tool_;
  std::vector<std::string> options_;
};

// The journal's options of the shift and of the raster type change, as the
// command line gives them.
std::vector<std::string> ShiftJournalOptions(const std::string& x, const std::string& y);
std::vector<std::string> RasterTypeJournalOptions(RasterTypeChoice choice);
// The registration's: the scale and resolution of the sheet settings.
std::vector<std::string> RegisterJournalOptions(const SheetSettings& settings);
// The workspace zoom rewrite's: the range, on or off, the workspace.
std::vector<std::string> ZoomJournalOptions(const std::string& minimum, const std::string& maximum,
                                            bool off, const std::string& workspace);

// The text of the journal that cannot be written, with its reason.
std::string JournalNotWrittenText(const std::string& reason);

// What the run does, in the operator's words: "Сдвиг растров по осям X и Y:
// X = +6125000, Y = +1458000", "Изменение типа растра: тип JPG, непрозрачный".
std::string RunDescription(const RunHead& head);

// The question before the undo of `run`: what it was, when, how many files.
std::string UndoQuestionText(const RunRecord& run);

// The end message: files restored and left, and the first files left with why.
std::string UndoEndText(size_t restored, size_t left, const std::vector<std::string>& leftLines);

// The end message when a stop request ended the undo early: the files not
// reached keep what the run left in them.
std::string UndoInterruptedText(size_t restored, size_t left, size_t notReached);

// The menu entry's undo in its three steps, so that a window can run the
// middle one on a worker thread:
// 1. Ask (the window's thread): the last run not undone in `directory`
//    (empty: RunsDirectory()) on `files`, shown and asked about; after Да
//    it is read and the undo's own journal started. False when there is
//    nothing to do (nothing to undo, Нет, a journal that cannot be read
//    or written; the operator has been told).
// 2. Run (any thread): the undo, over the undo's journalled file system,
//    with the stop token and the observer given (each file as it is done;
//    files() of them in all).
// 3. ShowEnd (the window's thread): the end message with the files
//    restored and left.
class WindowUndo {
 public:
  explicit WindowUndo(FileSystem& files, std::string directory = {});
  bool Ask(Prompter& prompter);
  size_t files() const { return count_; }
  int runNumber() const { return run_ ? run_->number : 0; }
  UndoOutcome Run(StopToken stop = {}, RunObserver* observer = nullptr);
  void ShowEnd(Prompter& prompter, const UndoOutcome& out) const;

 private:
  FileSystem& files_;
  std::string directory_;
  std::optional<RunRecord> run_;
  size_t count_ = 0;
  std::unique_ptr<WindowJournal> journal_;
};

// The three steps at once, on the calling thread.
void UndoLastOperation(Prompter& prompter, FileSystem& files, const std::string& directory = {});

}  // namespace planset
