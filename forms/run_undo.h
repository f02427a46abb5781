// The window's side of the run journals (journal/): the journal each
// rewriting run of the windows starts before it touches a file, and the
// menu entry Задачи → "Отменить последнюю операцию…", which shows the last
// run not undone (its tool, time, number of files, the offsets or the
// type), asks before it restores anything ("Нет" the default), takes the
// run back and ends with the numbers of files restored and left.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/file/file.h"
#include "core/prompter.h"
#include "journal/journalled_files.h"
#include "journal/run_journal.h"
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
  explicit WindowJournal(FileSystem& files = FileSystem::Default(), std::string directory = {});
  ~WindowJournal();
  // Starts the journal of `tool` with its options; when it cannot be
  // written the operator is told why and false returned: the run must not
  // start.
  bool Start(Prompter& prompter, const std::string& tool, std::vector<std::string> options,
             int undoes = 0);
  // The journalled file system once started, else the one given.
  FileSystem& files();

  Result<FileInfo> Stat(const std::string& path) override { return files().Stat(path); }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    return files().OpenForReading(path);
  }
  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override {
    return files().BeginReplace(target, options);
  }
  Status SyncFileSystemOf(const std::string& path) override { return files().SyncFileSystemOf(path); }
  Status SyncDirectory(const std::string& directory) override {
    return files().SyncDirectory(directory);
  }
  Status Remove(const std::string& path) override { return files().Remove(path); }
  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    return files().List(directory);
  }
  std::string CurrentDirectory() override { return files().CurrentDirectory(); }
  Result<std::unique_ptr<AppendableFile>> OpenForAppend(const std::string& path) override {
    return files().OpenForAppend(path);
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
      : inner_(inner), journal_(journal), prompter_(prompter), tool_(std::move(tool)),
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

// The text of the journal that cannot be written, with its reason.
std::string JournalNotWrittenText(const std::string& reason);

// What the run does, in the operator's words: "Сдвиг растров по осям X и Y:
// X = +6125000, Y = +1458000", "Изменение типа растра: тип JPG, непрозрачный".
std::string RunDescription(const RunHead& head);

// The question before the undo of `run`: what it was, when, how many files.
std::string UndoQuestionText(const RunRecord& run);

// The end message: files restored and left, and the first files left with why.
std::string UndoEndText(size_t restored, size_t left, const std::vector<std::string>& leftLines);

// The menu entry: the last run not undone in `directory` (empty:
// RunsDirectory()) on `files`, asked first; Нет leaves everything as it is.
void UndoLastOperation(Prompter& prompter, FileSystem& files = FileSystem::Default(),
                       const std::string& directory = {});

}  // namespace planset
