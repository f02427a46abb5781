// The run journal and undo on real files: each tool's run taken back to the
// original bytes (and the undo taken back in turn), files changed since
// left, a journal cut short by a kill read up to its last whole record, the
// bound, and a journal that cannot be written stopping the run before any
// file changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "core/file/replace_batch.h"
#include "core/run_context.h"
#include "journal/journalled_files.h"
#include "journal/run_journal.h"
#include "journal/undo.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/raster_type.h"
#include "tools/reregister.h"
#include "tools/shift.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

FileSystem& Real() { return FileSystem::Default(); }

RunHead Head(const std::string& tool, int undoes = 0) {
  RunHead h;
  h.tool = tool;
  h.time = 1766600000;
  h.workingDirectory = Real().CurrentDirectory();
  h.undoes = undoes;
  return h;
}

std::unique_ptr<RunJournal> StartJournal(const std::string& dir, const RunHead& head,
                                         JournalBound bound = {}) {
  auto started = RunJournal::Start(Real(), dir, head, bound);
  EXPECT_TRUE(started.ok()) << started.status().message();
  return started.ok() ? std::move(started.value()) : nullptr;
}

RunRecord Read(const RunJournal& journal) {
  auto read = ReadRun(Real(), journal.path(), /*withEntries=*/true);
  EXPECT_TRUE(read.ok()) << read.status().message();
  return read.ok() ? read.value() : RunRecord{};
}

// Takes `run` back in a journalled run of its own; returns its outcome and
// leaves the undo's journal in `undoJournal`.
UndoOutcome Undo(const std::string& stateDir, const RunRecord& run,
                 std::unique_ptr<RunJournal>& undoJournal) {
  undoJournal = StartJournal(stateDir, Head("undo", run.number));
  JournalledFiles files(Real(), *undoJournal);
  RunContext context(files);
  return UndoRun(context, run);
}

std::vector<std::string> Sheet(int i) {
  std::vector<std::string> lines = testsupport::WrittenTab();
  lines[5] = "File \"" + std::to_string(6000 + i) + "-1456.tif\"";
  lines[7] = "(1456000," + std::to_string(6124000 + 1000 * i) + ") (0,0) Label \"Point 1\",";
  return lines;
}

TabRunPolicy GoOn() { return TabRunPolicy{}; }

// A catalog that gives the first point of each Sheet(i), i < n, new
// coordinates.
std::string SheetCatalog(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    lines.push_back(std::to_string(i) + " " + std::to_string(6124000 + 1000 * i) + " 1456000 " +
                    std::to_string(7124000 + 1000 * i) + " 2456000");
  }
  return CrLf(lines);
}

struct ToolCase {
  const char* name;
  // `catalog`: a file that holds SheetCatalog for the files.
  std::function<TabRunResult(RunContext&, const std::vector<std::string>&,
                             const std::string& catalog)>
      run;
};

const ToolCase kTools[] = {
    {"shift",
     [](RunContext& c, const std::vector<std::string>& paths, const std::string&) {
       return RunShift(c, paths, ShiftOffsetsFrom("6125000", "-1458000"), GoOn());
     }},
    {"retype",
     [](RunContext& c, const std::vector<std::string>& paths, const std::string&) {
       RasterTypeChoice choice;
       choice.RasterTypeCode = RasterTypeCode("jpg");
       choice.Ch1 = false;
       return RunRasterTypeChange(c, paths, choice, GoOn());
     }},
    {"reregister", [](RunContext& c, const std::vector<std::string>& paths,
                      const std::string& catalog) { return RunReregister(c, paths, catalog).run; }},
};

// Each tool over files in two directories (more than one batch): undo gives
// every file its original bytes; the undo's own undo gives the tool's bytes.
TEST(Undo, EachToolTakenBackToTheOriginalBytesAndTheUndoTakenBackInTurn) {
  for (const ToolCase& tool : kTools) {
    SCOPED_TRACE(tool.name);
    TempDir dir, state;
    std::filesystem::create_directory(dir.Path("sub"));
    std::vector<std::string> paths;
    std::map<std::string, std::string> original;
    for (int i = 0; i < 260; ++i) {
      const std::string p = dir.Path((i % 2 ? "sub/" : "") + std::to_string(i) + ".TAB");
      WriteBytes(p, CrLf(Sheet(i)));
      paths.push_back(p);
      original[p] = ReadBytes(p);
    }
    const std::string catalog = dir.Path("catalog.txt");
    WriteBytes(catalog, SheetCatalog(260));
    auto journal = StartJournal(state.path(), Head(tool.name));
    ASSERT_TRUE(journal);
    TabRunResult result;
    {
      JournalledFiles files(Real(), *journal);
      RunContext context(files);
      result = tool.run(context, paths, catalog);
    }
    ASSERT_EQ(result.out.end, RunEnd::kCompleted);
    ASSERT_EQ(result.out.rewritten, 260);
    std::map<std::string, std::string> rewritten;
    for (const auto& p : paths) {
      rewritten[p] = ReadBytes(p);
      ASSERT_NE(rewritten[p], original[p]) << p;
    }
    RunRecord run = Read(*journal);
    EXPECT_EQ(run.files, 260u);
    EXPECT_FALSE(run.torn);

    std::unique_ptr<RunJournal> undoJournal;
    UndoOutcome undone = Undo(state.path(), run, undoJournal);
    EXPECT_EQ(undone.restored(), 260u);
    EXPECT_EQ(undone.left(), 0u);
    for (const auto& p : paths) EXPECT_EQ(ReadBytes(p), original[p]) << p;

    // The history knows the run as undone, the undo as not.
    auto runs = ReadRuns(Real(), state.path());
    ASSERT_TRUE(runs.ok());
    ASSERT_EQ(runs.value().size(), 2u);
    EXPECT_TRUE(runs.value()[0].undone);
    EXPECT_FALSE(runs.value()[1].undone);

    std::unique_ptr<RunJournal> redoJournal;
    UndoOutcome redone = Undo(state.path(), Read(*undoJournal), redoJournal);
    EXPECT_EQ(redone.restored(), 260u);
    for (const auto& p : paths) EXPECT_EQ(ReadBytes(p), rewritten[p]) << p;
    runs = ReadRuns(Real(), state.path());
    ASSERT_TRUE(runs.ok());
    EXPECT_FALSE(runs.value()[0].undone) << "its undo was taken back";
    EXPECT_TRUE(runs.value()[1].undone);
  }
}

// A run started before the front knows whether it will write anything
// (the window's registration session) is forgotten when it wrote nothing,
// and kept as any other when it wrote a file.
TEST(Journal, ARunThatNotedNothingIsForgottenAtItsEndOnlyWhenAsked) {
  TempDir dir, state;
  const std::string path = dir.Path("a.TAB");
  WriteBytes(path, CrLf(Sheet(0)));
  auto runs = [&] {
    auto read = ReadRuns(Real(), state.path());
    EXPECT_TRUE(read.ok());
    std::vector<std::string> tools;
    if (read.ok()) {
      for (const auto& r : read.value())
        tools.push_back(r.head.tool + ":" + std::to_string(r.files));
    }
    return tools;
  };
  JournalledRun run(Real());
  ASSERT_TRUE(run.Start(state.path(), "register", {}).ok());
  EXPECT_EQ(runs(), std::vector<std::string>{"register:0"});
  run.EndForgettingIfNothingNoted();
  EXPECT_EQ(runs(), std::vector<std::string>{});

  ASSERT_TRUE(run.Start(state.path(), "shift", {}).ok());
  {
    RunContext context(run.files());
    ASSERT_EQ(kTools[0].run(context, {path}, "").out.rewritten, 1);
  }
  run.EndForgettingIfNothingNoted();
  ASSERT_TRUE(run.Start(state.path(), "retype", {}).ok());
  run.End();  // a run that changed nothing, ended plainly, stays
  EXPECT_EQ(runs(), (std::vector<std::string>{"shift:1", "retype:0"}));
}

// Files changed, removed or put back since the run are left (the first two
// reported); the others are restored.
TEST(Undo, FilesChangedSinceTheRunAreLeftAndReported) {
  TempDir dir, state;
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    paths.push_back(dir.Path(std::to_string(i) + ".TAB"));
    WriteBytes(paths.back(), CrLf(Sheet(i)));
  }
  const std::string original2 = ReadBytes(paths[2]);
  auto journal = StartJournal(state.path(), Head("shift"));
  {
    JournalledFiles files(Real(), *journal);
    RunContext context(files);
    ASSERT_EQ(RunShift(context, paths, ShiftOffsetsFrom("10", "20"), GoOn()).out.rewritten, 5);
  }
  const std::string changed = ReadBytes(paths[0]) + "Units \"m\"\r\n";
  WriteBytes(paths[0], changed);
  std::filesystem::remove(paths[1]);
  WriteBytes(paths[2], original2);  // someone put the old content back

  std::unique_ptr<RunJournal> undoJournal;
  UndoOutcome out = Undo(state.path(), Read(*journal), undoJournal);
  std::map<std::string, UndoResult> got;
  for (const auto& f : out.files) got[f.path] = f.result;
  EXPECT_EQ(got.at(paths[0]), UndoResult::kChangedSince);
  EXPECT_EQ(got.at(paths[1]), UndoResult::kChangedSince);
  EXPECT_EQ(got.at(paths[2]), UndoResult::kAsBefore);
  EXPECT_EQ(got.at(paths[3]), UndoResult::kRestored);
  EXPECT_EQ(got.at(paths[4]), UndoResult::kRestored);
  EXPECT_EQ(out.left(), 2u);
  EXPECT_EQ(ReadBytes(paths[0]), changed);
  EXPECT_FALSE(std::filesystem::exists(paths[1]));
  EXPECT_EQ(ReadBytes(paths[3]), CrLf(Sheet(3)));
}

// A file made by a run is removed by its undo; a file a run removed is made
// again with its bytes; a file made since by someone else is left.
TEST(Undo, CreatedFilesRemovedAndRemovedFilesMadeAgain) {
  TempDir dir, state;
  const std::string made = dir.Path("new.TAB"), gone = dir.Path("gone.TAB"),
                    other = dir.Path("other.TAB");
  WriteBytes(gone, "old bytes\r\n");
  WriteBytes(other, "other old\r\n");
  auto journal = StartJournal(state.path(), Head("register"));
  {
    JournalledFiles files(Real(), *journal);
    for (const auto& p : {made, other}) {
      auto r = files.BeginReplace(p, ReplaceOptions{});
      ASSERT_TRUE(r.ok());
      ASSERT_TRUE(r.value()->CreateTemporary().ok());
      ASSERT_TRUE(r.value()->Write("made by the run\r\n").ok());
      ASSERT_TRUE(r.value()->Finish().ok());
      ASSERT_TRUE(r.value()->Install().ok());
    }
    ASSERT_TRUE(files.Remove(gone).ok());
  }
  EXPECT_FALSE(std::filesystem::exists(gone));
  std::unique_ptr<RunJournal> undoJournal;
  UndoOutcome out = Undo(state.path(), Read(*journal), undoJournal);
  EXPECT_EQ(out.restored(), 3u);
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_EQ(ReadBytes(gone), "old bytes\r\n");
  EXPECT_EQ(ReadBytes(other), "other old\r\n");

  // Undone again: the run's state is back; a file someone made meanwhile
  // where the run had removed one is left.
  WriteBytes(made, "someone else's\r\n");
  std::unique_ptr<RunJournal> redoJournal;
  UndoOutcome redo = Undo(state.path(), Read(*undoJournal), redoJournal);
  EXPECT_EQ(ReadBytes(made), "someone else's\r\n");
  EXPECT_FALSE(std::filesystem::exists(gone));
  EXPECT_EQ(ReadBytes(other), "made by the run\r\n");
  EXPECT_EQ(redo.left(), 1u);
}

// A journal cut anywhere (a kill during an append) reads back as its head
// and the whole records before the cut; never more, never an error.
#ifndef _WIN32  // the POSIX half holds a run to its directories
// A journalled run reaches its files through the directories it opened at
// its start, as an unjournalled one does: a directory swapped for a link to
// another one before the batch's commit leads nowhere. Its file is
// reported changed; neither it nor the file the link leads to is written.
TEST(Journal, AJournalledBatchHoldsAndChecksItsDirectories) {
  TempDir dir, state;
  std::filesystem::create_directories(dir.Path("d"));
  std::filesystem::create_directories(dir.Path("other"));
  WriteBytes(dir.Path("d/a.TAB"), "old");
  WriteBytes(dir.Path("other/a.TAB"), "other");
  auto journal = StartJournal(state.path(), Head("shift"));
  ASSERT_TRUE(journal);
  JournalledFiles files(Real(), *journal);
  const std::string path = dir.Path("d/a.TAB");
  DistinctFiles distinct = DistinctByIdentity({path}, files);
  ASSERT_EQ(distinct.starts.size(), 1u);
  ASSERT_TRUE(distinct.starts[0].handle) << "the journalled run holds no directory";
  ReplaceOptions options;
  options.start = distinct.starts[0];
  auto begun = files.BeginReplace(path, options);
  ASSERT_TRUE(begun.ok()) << begun.status().message();
  std::unique_ptr<Replacement> r = std::move(begun.value());
  ASSERT_TRUE(r->CreateTemporary().ok());
  ASSERT_TRUE(r->Write("new").ok());
  ASSERT_TRUE(r->Finish(/*sync=*/false).ok());
  EXPECT_TRUE(r->heldDirectory().has_value());
  ReplaceBatch batch(files);
  batch.Add(std::move(r));
  ASSERT_EQ(::rename(dir.Path("d").c_str(), dir.Path("d.old").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path("other").c_str(), dir.Path("d").c_str()), 0);
  ReplaceBatch::Committed committed = batch.Commit();
  EXPECT_EQ(committed.installed, 0u);
  EXPECT_TRUE(committed.copyFailed);
  EXPECT_EQ(committed.status.code(), Status::Code::kChanged) << committed.status.message();
  EXPECT_EQ(ReadBytes(dir.Path("d.old/a.TAB")), "old");
  EXPECT_EQ(ReadBytes(dir.Path("other/a.TAB")), "other");
  EXPECT_EQ(testsupport::Names(dir), (std::vector<std::string>{"d", "d.old", "other"}));
}
#endif

TEST(Journal, CutAnywhereReadsTheWholeRecordsBeforeTheCut) {
  TempDir state;
  auto journal = StartJournal(state.path(), Head("shift"));
  ASSERT_TRUE(journal);
  const uint64_t headSize = std::filesystem::file_size(journal->path());
  std::vector<uint64_t> ends;
  for (int batch = 0; batch < 3; ++batch) {
    for (int i = 0; i < 2; ++i) {
      JournalEntry e;
      e.path = "/data/sheets/" + std::to_string(batch) + "-" + std::to_string(i) + ".TAB";
      e.held = std::string(static_cast<size_t>(40 + i), 'x');
      e.writtenSize = 7;
      e.writtenHash = ContentHash::Of("written");
      journal->Note(e);
    }
    ASSERT_TRUE(journal->Flush().ok());
    ends.push_back(std::filesystem::file_size(journal->path()));
  }
  const std::string whole = ReadBytes(journal->path());
  const std::string cut = state.Path("cut.run");
  for (uint64_t size = headSize; size <= whole.size(); ++size) {
    WriteBytes(cut, whole.substr(0, size));
    auto read = ReadRun(Real(), cut, /*withEntries=*/true);
    ASSERT_TRUE(read.ok()) << size;
    size_t records = 0;
    while (records < ends.size() && ends[records] <= size) ++records;
    EXPECT_EQ(read.value().files, 2 * records) << "cut at " << size;
    const bool atBorder =
        size == headSize || std::find(ends.begin(), ends.end(), size) != ends.end();
    EXPECT_EQ(read.value().torn, !atBorder) << size;
    if (records == 3) {
      EXPECT_EQ(read.value().entries[5].path, "/data/sheets/2-1.TAB");
    }
  }
}

// The bound: at most 50 runs, at most the given bytes, the new run kept
// whatever its size; --keep prunes to N.
TEST(Journal, TheOldestRunsGoBeyondTheBound) {
  TempDir state;
  for (int i = 0; i < 53; ++i) ASSERT_TRUE(StartJournal(state.path(), Head("shift")));
  auto runs = ReadRuns(Real(), state.path());
  ASSERT_TRUE(runs.ok());
  ASSERT_EQ(runs.value().size(), 50u);
  EXPECT_EQ(runs.value().front().number, 4);
  EXPECT_EQ(runs.value().back().number, 53);

  const uint64_t one = runs.value().back().bytes;
  auto big = StartJournal(state.path(), Head("shift"), JournalBound{50, 10 * one});
  ASSERT_TRUE(big);
  runs = ReadRuns(Real(), state.path());
  ASSERT_EQ(runs.value().size(), 10u);
  EXPECT_EQ(runs.value().front().number, 45);

  // A journal another run still holds open (`big`) is no reason not to
  // start; on Windows it may stay until that run ends.
  auto held = StartJournal(state.path(), Head("shift"), JournalBound{50, 1});
  ASSERT_TRUE(held);
  big.reset();
  held.reset();
  ASSERT_TRUE(StartJournal(state.path(), Head("shift"), JournalBound{50, 1}));
  runs = ReadRuns(Real(), state.path());
  ASSERT_EQ(runs.value().size(), 1u) << "the new run stays, whatever the bound";
  EXPECT_EQ(runs.value().front().number, 56);
}

// The real file system but for the appends, which a journal's tests make
// their own.
class RealButAppends : public FileSystem {
 public:
  Result<FileInfo> Stat(const std::string& p) override { return Real().Stat(p); }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& p) override {
    return Real().OpenForReading(p);
  }
  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& p,
                                                    const ReplaceOptions& o) override {
    return Real().BeginReplace(p, o);
  }
  Status SyncFileSystemOf(const std::string& p) override { return Real().SyncFileSystemOf(p); }
  Status SyncDirectory(const std::string& d) override { return Real().SyncDirectory(d); }
  Status Remove(const std::string& p) override { return Real().Remove(p); }
  Result<std::vector<DirectoryEntry>> List(const std::string& d) override { return Real().List(d); }
  std::string CurrentDirectory() override { return Real().CurrentDirectory(); }
};

// A journal whose appends fail: the run stops at its first commit and no
// file is replaced.
class FailingAppends final : public RealButAppends {
 public:
  Result<std::unique_ptr<AppendableFile>> OpenForAppend(const std::string&) override {
    struct Full final : AppendableFile {
      Status Append(std::string_view) override { return Status::IoError("no room", ENOSPC); }
      Status Sync() override { return Status::Ok(); }
    };
    return std::unique_ptr<AppendableFile>(std::make_unique<Full>());
  }
};

TEST(Journal, AJournalThatCannotBeWrittenStopsTheRunBeforeAnyFileChanges) {
  TempDir dir, state;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back(dir.Path(std::to_string(i) + ".TAB"));
    WriteBytes(paths.back(), CrLf(Sheet(i)));
  }
  FailingAppends journalFiles;
  auto started = RunJournal::Start(journalFiles, state.path(), Head("shift"));
  ASSERT_TRUE(started.ok());
  JournalledFiles files(Real(), *started.value());
  RunContext context(files);
  TabRunResult result = RunShift(context, paths, ShiftOffsetsFrom("10", "20"), GoOn());
  EXPECT_EQ(result.out.end, RunEnd::kStopped);
  EXPECT_EQ(result.out.rewritten, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ReadBytes(paths[static_cast<size_t>(i)]), CrLf(Sheet(i)));
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().extension(), ".TAB") << "left behind: " << e.path();
  }
}

// The journal's file, its appends made durable counted (from any thread).
class CountedSyncs final : public RealButAppends {
 public:
  Result<std::unique_ptr<AppendableFile>> OpenForAppend(const std::string& p) override {
    struct Counted final : AppendableFile {
      Counted(std::unique_ptr<AppendableFile> real, std::atomic<int>& syncs)
          : real_(std::move(real)), syncs_(syncs) {}
      Status Append(std::string_view bytes) override { return real_->Append(bytes); }
      Status Sync() override {
        ++syncs_;
        return real_->Sync();
      }
      std::unique_ptr<AppendableFile> real_;
      std::atomic<int>& syncs_;
    };
    auto real = Real().OpenForAppend(p);
    if (!real.ok()) return real.status();
    return std::unique_ptr<AppendableFile>(
        std::make_unique<Counted>(std::move(real.value()), syncs));
  }
  std::atomic<int> syncs{0};
};

// A journalled run over several batches, each installed while the next is
// made: every file's note is in the journal, and the journal is forced to
// the disk about once a batch (the notes taken meanwhile wait for the next
// record), never once a file.
TEST(Journal, BatchesInstalledBesideTheNextOneFlushTheJournalOnceABatch) {
  TempDir dir, state;
  const size_t limit = ReplaceBatch::FittingLimit();
  const size_t count = 3 * limit + 5;
  std::vector<std::string> paths;
  for (size_t i = 0; i < count; ++i) {
    paths.push_back(dir.Path("s" + std::to_string(10000 + i) + ".TAB"));
    WriteBytes(paths.back(), CrLf(Sheet(static_cast<int>(i % 7))));
  }
  CountedSyncs journalFiles;
  auto started = RunJournal::Start(journalFiles, state.path(), Head("shift"));
  ASSERT_TRUE(started.ok());
  const int atStart = journalFiles.syncs.load();
  JournalledFiles files(Real(), *started.value());
  RunContext context(files);
  TabRunResult result = RunShift(context, paths, ShiftOffsetsFrom("10", "20"), GoOn());
  EXPECT_EQ(result.out.end, RunEnd::kCompleted);
  EXPECT_EQ(result.out.rewritten, static_cast<int>(count));
  const int batches = static_cast<int>((count + limit - 1) / limit);
  const int flushes = journalFiles.syncs.load() - atStart;
  // A record may hold the notes of a batch made meanwhile too.
  EXPECT_GE(flushes, 1);
  EXPECT_LE(flushes, 2 * batches);
  auto read = ReadRun(Real(), started.value()->path(), /*withEntries=*/true);
  ASSERT_TRUE(read.ok());
  EXPECT_FALSE(read.value().torn);
  ASSERT_EQ(read.value().entries.size(), count);
  for (size_t i = 0; i < count; ++i) EXPECT_EQ(read.value().entries[i].path, paths[i]);
}

// A journalled run holds its directories as a run without a journal does:
// the journal is no way around the protection a held directory gives (a
// directory swapped for a link mid-run).
TEST(Journal, TheJournalledFileSystemHoldsDirectoriesAsTheRealOneDoes) {
  TempDir dir, state;
  auto journal = StartJournal(state.path(), Head("shift"));
  ASSERT_TRUE(journal);
  JournalledFiles files(Real(), *journal);
  FileId real, journalled;
  const bool held = Real().OpenDirectory(dir.path(), real) != nullptr;
#ifndef _WIN32
  EXPECT_TRUE(held);  // the POSIX half holds directories
#endif
  EXPECT_EQ(files.OpenDirectory(dir.path(), journalled) != nullptr, held);
  if (held) {
    EXPECT_EQ(journalled, real);
  }
  auto made = files.MakePrivateDirectory(dir.path(), "private");
  ASSERT_TRUE(made.ok()) << made.status().message();
  EXPECT_TRUE(std::filesystem::is_directory(testsupport::FsPath(made.value())));
  EXPECT_TRUE(files.RemoveEmptyDirectory(made.value()).ok());
  EXPECT_FALSE(std::filesystem::exists(testsupport::FsPath(made.value())));
}

}  // namespace
}  // namespace planset
