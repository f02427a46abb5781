/*
 * Checks the rewrite of a workspace's Zoom lines by what it leaves on disk, what it returns
 * (outcome, count, next action, status) and which windows it leads to. The usual path is
 * RewriteAndTell: RewriteWorkspaceZoom works on a real file in a temporary directory,
 * ShowZoomRewrite turns the result into prompts, and ExpectCalls compares the recorded prompts
 * with the expected ones. Tests of failures that a real disk does not produce on demand pass
 * another FileSystem through RunContext. The prompter collects calls across runs, so loops that
 * reuse one clear it before the next run.
 */
#include "workspace/zoom_rewrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/fs.h"
#include "forms/editor_state.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/real_files.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"
#include "tests/workspace/workspace_sample.h"
#include "workspace/temp_name.h"
#include "workspace/zoom_scan.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::PromptCall;
using testsupport::ReadBytes;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;
using testsupport::WorkspaceLines;
using testsupport::WriteBytes;

// The old text in most samples. The four leading blanks matter: a line that starts with a tab
// instead is not recognised. The next two constants are what the bounds 0 and 2000 turn it into,
// in metres, with Off at the end only when zoom is switched off.
const std::string kKmZoom = "    Zoom (0, 5) Units \"km\"";
const std::string kOnZoom = "    Zoom (0, 2000) Units \"m\"";
const std::string kOffZoom = "    Zoom (0, 2000) Units \"m\" Off";

// The number follows the hyphen without a blank and the noun keeps one form, so 3 gives "-3
// растров" and 1 gives "-1 растров".
PromptCall CountMessage(int count) {
  return {"OK", "Рабочий набор перезаписан! В наборе -" + std::to_string(count) + " растров.",
          Icon::kInformation, Buttons::kOk};
}
// Expected alone, with no count window after it, when the outcome is kRefused: for a bound that is
// no number as well as for a workspace that cannot be opened.
const PromptCall kMissingLinesMessage = {"Ошибка записи на диск!",
                                         "Ошибка в рабочем наборе - не хватает строк. \r"
                                         "Перезапишите его средствами MapInfo \r"
                                         "и повторите редактирование.",
                                         Icon::kExclamation, Buttons::kOk};
// Expected when no temporary file can be created and also when reading the workspace breaks off.
// In both cases the count window follows it with 0.
const PromptCall kCannotCreateMessage = {"Ошибка создания файла!",
                                         "Невозможно создать файл, т.к. \r"
                                         "диск или CD не доступен для записи.",
                                         Icon::kExclamation, Buttons::kOk};
// tempPath names the file that still holds the new text after the workspace could not be replaced;
// the count window comes after this one.
PromptCall ReadOnlyMessage(const std::string& tempPath) {
  return {"Ошибка записи на диск!",
          "Невозможно перезаписать рабочий набор, т.к. \r"
          "файл имеет атрибут ТОЛЬКО ДЛЯ ЧТЕНИЯ. \r"
          "C\xD0\xBC. файл: " +  // a Latin C, then a Cyrillic "м"
              tempPath,
          Icon::kExclamation, Buttons::kOk};
}

// The rewrite on the platform's file system, told as the editor tells it.
ZoomRewriteResult RewriteAndTell(const std::string& workspace, const std::string& temp,
                                 const std::string& minimum, const std::string& maximum,
                                 ZoomAction action, Prompter& prompter) {
  RunContext context(FileSystem::Default());
  ZoomRewriteResult r = RewriteWorkspaceZoom(context, {workspace, temp, minimum, maximum, action});
  // Showing is a step of its own that needs just the result, so tests with another file system run
  // the rewrite themselves and then call it the same way.
  ShowZoomRewrite(r, prompter);
  return r;
}

// Compares the windows in the order they were shown. The sizes are asserted first because the loop
// indexes both vectors; a failed ASSERT leaves this helper only, and the calling test goes on. The
// index in each message tells which window differs.
void ExpectCalls(const ScriptedPrompter& prompter, const std::vector<PromptCall>& expected) {
  ASSERT_EQ(prompter.calls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(prompter.calls[i].title, expected[i].title) << i;
    EXPECT_EQ(prompter.calls[i].text, expected[i].text) << i;
    EXPECT_EQ(prompter.calls[i].icon, expected[i].icon) << i;
    EXPECT_EQ(prompter.calls[i].buttons, expected[i].buttons) << i;
  }
}

// GoogleTest builds a new fixture for each test, so each one starts with its own empty directory,
// no workspace file and no recorded prompts.
class RewriteWorkspaceZoomTest : public ::testing::Test {
 protected:
  void Write(const std::string& bytes) { WriteBytes(workspace, bytes); }
  ZoomRewriteResult Rewrite(const std::string& minimum, const std::string& maximum,
                            ZoomAction action) {
    return RewriteAndTell(workspace, temp, minimum, maximum, action, prompter);
  }

  // Members are initialised in this order and build on one another: workspace needs dir, and temp
  // is derived from workspace. Moving dir below them would use it before it exists.
  TempDir dir;
  std::string workspace = dir.Path("city.wor");
  std::string temp = WorkspaceTempName(workspace);
  ScriptedPrompter prompter;
};

// The three old lines differ in bounds, unit and Off, yet all become the same new line, so the old
// state of a line has no influence on its new one. The returned action is the opposite of the one
// carried out, ready for the next run.
TEST_F(RewriteWorkspaceZoomTest, ThreeZoomLinesSwitchedOnOrOff) {
  struct Case {
    ZoomAction action;
    std::string newLine;
    ZoomAction next;
  } cases[] = {{ZoomAction::kTurnOn, kOnZoom, ZoomAction::kTurnOff},
               {ZoomAction::kTurnOff, kOffZoom, ZoomAction::kTurnOn}};
  for (const auto& c : cases) {
    Write(CrLf(WorkspaceLines({kKmZoom, kKmZoom, kOffZoom})));
    // Occupies the temporary name before the run, so the rewrite has to succeed by way of another
    // name.
    WriteBytes(temp, "left over from an earlier run");
    prompter.calls.clear();

    ZoomRewriteResult r = Rewrite("0", "2000", c.action);

    EXPECT_EQ(ReadBytes(workspace), CrLf(WorkspaceLines({c.newLine, c.newLine, c.newLine})));
    // A file of the temporary name is never overwritten or removed.
    EXPECT_EQ(ReadBytes(temp), "left over from an earlier run");
    EXPECT_EQ(r.outcome, FileOutcome::kRewritten);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.action, c.next);
    ExpectCalls(prompter, {CountMessage(3)});
  }
}

// A tab before Zoom, or a Zoom without a bracketed pair, is an ordinary line. Finding nothing to
// change is still a success: the outcome is kRewritten, the count is 0 and the action toggles as
// usual.
TEST_F(RewriteWorkspaceZoomTest, WorkspaceWithoutRecognisedZoomLinesIsCopiedUnchanged) {
  for (const auto& zoomLines : std::vector<std::vector<std::string>>{
           {}, {"\tZoom (0, 5) Units \"km\""}, {"  Zoom 2.5 Units \"km\""}}) {
    // The sample has CR LF throughout. With other line ends the file would not come back byte for
    // byte, since the rewrite ends the lines it copies with CR LF.
    std::string before = CrLf(WorkspaceLines(zoomLines));
    Write(before);
    prompter.calls.clear();

    ZoomRewriteResult r = Rewrite("0", "2000", ZoomAction::kTurnOn);

    EXPECT_EQ(ReadBytes(workspace), before);
    EXPECT_EQ(r.outcome, FileOutcome::kRewritten);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.action, ZoomAction::kTurnOff);
    ExpectCalls(prompter, {CountMessage(0)});
  }
}

// With kNone the bounds 0 and 2000 are passed but not used: the km line keeps its (0, 5). Both
// lines are still counted, the file still goes through the rewrite, and the action stays kNone
// because there is nothing to toggle.
TEST_F(RewriteWorkspaceZoomTest, WithoutActionZoomLinesAreCountedAndKept) {
  std::string before = CrLf(WorkspaceLines({kKmZoom, kOffZoom}));
  Write(before);
  ZoomRewriteResult r = Rewrite("0", "2000", ZoomAction::kNone);
  EXPECT_EQ(ReadBytes(workspace), before);
  EXPECT_EQ(r.outcome, FileOutcome::kRewritten);
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.action, ZoomAction::kNone);
  ExpectCalls(prompter, {CountMessage(2)});
}

TEST_F(RewriteWorkspaceZoomTest, OtherLinesKeepTheirBytesAndGetCrLf) {
  // A lone LF and a lone CR end a line as CR LF does; the last line lacks a
  // terminator. Cyrillic bytes pass through as they are. The lines after a
  // zoom line in a file of LF lines are all kept.
  Write("Set Map\n  Layer 1\r    Zoom (1, 2) Units \"m\"\nA\nB\r\n\nC\n\xCF\xEB\xE0\xED");
  // In the input, "B\r\n\nC" is B, an empty line and C: CR LF counts as one end and the LF after
  // it as another. That gives "B\r\n\r\nC\r\n" in the output.
  ZoomRewriteResult r = Rewrite("3", "4", ZoomAction::kTurnOff);
  EXPECT_EQ(ReadBytes(workspace),
            "Set Map\r\n  Layer 1\r\n    Zoom (3, 4) Units \"m\" Off\r\nA\r\nB\r\n\r\nC\r\n"
            "\xCF\xEB\xE0\xED\r\n");
  EXPECT_EQ(r.count, 1);
}

// A bound is checked as a number but written as typed: the leading blank and the final zero of "
// 0.50" and the trailing blank of "1E+04 " all reach the file.
TEST_F(RewriteWorkspaceZoomTest, TextsAreWrittenAsTheBoxesHoldThem) {
  Write(CrLf(WorkspaceLines({kKmZoom})));
  Rewrite(" 0.50", "1E+04 ", ZoomAction::kTurnOn);
  EXPECT_EQ(ReadBytes(workspace), CrLf(WorkspaceLines({"    Zoom ( 0.50, 1E+04 ) Units \"m\""})));
}

// Blanks around a number are accepted, as the test above shows, but a blank inside it, a decimal
// comma, a second point or an empty text is not. Either bound alone is enough to refuse the run,
// and the action stays kTurnOn so that a corrected try does the same thing.
TEST_F(RewriteWorkspaceZoomTest, ATextThatIsNoNumberWritesNothingAndSaysLinesAreMissing) {
  struct Case {
    std::string minimum, maximum;
  } cases[] = {{"0", "abc"}, {"0", ""},      {"0", "10,5"},
               {"", "2000"}, {"1.2.3", "5"}, {"0", "20 00"}};
  std::string before = CrLf(WorkspaceLines({kKmZoom, kKmZoom, kKmZoom}));
  for (const auto& c : cases) {
    // Written anew for each case, so that a case that wrongly changed the file cannot affect the
    // next one.
    Write(before);
    prompter.calls.clear();
    ZoomRewriteResult r = Rewrite(c.minimum, c.maximum, ZoomAction::kTurnOn);
    EXPECT_EQ(ReadBytes(workspace), before);
    EXPECT_FALSE(PathExists(temp));
    EXPECT_EQ(r.outcome, FileOutcome::kRefused);
    EXPECT_EQ(r.action, ZoomAction::kTurnOn);
    ExpectCalls(prompter, {kMissingLinesMessage});
  }
}

// A number past single precision would go into every zoom line, which the
// scan would then call malformed: refused before anything is written, with
// the number in the status; the largest that fits is written and read back.
TEST_F(RewriteWorkspaceZoomTest, ANumberPastSinglePrecisionWritesNothing) {
  struct Case {
    std::string minimum, maximum;
    std::string why;  // empty: rewritten
  } cases[] = {
      {"0", "1e39", "граница масштаба «1e39» - слишком большое число (больше 3.4e38)"},
      {"-3.5E+38", "5", "граница масштаба «-3.5E+38» - слишком большое число (больше 3.4e38)"},
      {" 0", std::string(40, '9'),
       "граница масштаба «" + std::string(40, '9') + "» - слишком большое число (больше 3.4e38)"},
      {"1e-50", "340282000000000000000000000000000000000", ""},
  };
  // The limit goes by size, not sign, so -3.5E+38 is refused too, while 1e-50, too small for
  // single precision, passes. The 3.4e38 in the message is rounded: the accepted 3.40282e38 lies
  // above it but below the largest float, about 3.4028235e38.
  const std::string before = CrLf(WorkspaceLines({kKmZoom, kKmZoom}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minimum + " " + c.maximum);
    Write(before);
    RunContext context(FileSystem::Default());
    ZoomRewriteResult r =
        RewriteWorkspaceZoom(context, {workspace, temp, c.minimum, c.maximum, ZoomAction::kTurnOn});
    // The in-memory rewrite has to accept and refuse the same bounds as the file rewrite.
    EXPECT_EQ(RewriteZoomText(before, c.minimum, c.maximum, ZoomAction::kTurnOn).has_value(),
              c.why.empty());
    if (!c.why.empty()) {
      EXPECT_EQ(r.outcome, FileOutcome::kRefused);
      EXPECT_EQ(r.status.message(), c.why);
      EXPECT_EQ(r.action, ZoomAction::kTurnOn);
      EXPECT_EQ(ReadBytes(workspace), before);
      EXPECT_FALSE(PathExists(temp));
      // A refused case ends here; the checks below read back a file that was rewritten.
      continue;
    }
    EXPECT_EQ(r.outcome, FileOutcome::kRewritten) << r.status.message();
    // Reading the result back shows that the written bounds count as a well-formed zoom line:
    // reachedEnd would be false if the scan had stopped at one.
    ZoomScan scan = ScanWorkspaceZoom(FileSystem::Default(), workspace);
    ASSERT_TRUE(scan.range.has_value());
    EXPECT_TRUE(scan.reachedEnd);
    // Exact equality holds because the 39 digits and the literal 3.40282e38f are the same decimal
    // value rounded to the same float.
    EXPECT_EQ(scan.range->maximum, 3.40282e38f);
  }
}

// Covers a file that does not exist and a directory that bears a workspace's name. Both are
// refused before a temporary file is made, and the action is kept.
TEST_F(RewriteWorkspaceZoomTest, AWorkspaceThatCannotBeOpenedSaysLinesAreMissing) {
  std::filesystem::create_directory(dir.Path("maps.wor"));
  for (const std::string& path : {workspace, dir.Path("maps.wor")}) {
    prompter.calls.clear();
    std::string tempPath = WorkspaceTempName(path);
    ZoomRewriteResult r =
        RewriteAndTell(path, tempPath, "0", "2000", ZoomAction::kTurnOff, prompter);
    EXPECT_EQ(r.outcome, FileOutcome::kRefused);
    EXPECT_EQ(r.action, ZoomAction::kTurnOff);
    EXPECT_FALSE(PathExists(tempPath));
    ExpectCalls(prompter, {kMissingLinesMessage});
  }
  // The missing workspace must not come into being through the attempt.
  EXPECT_FALSE(PathExists(workspace));
}

// On POSIX a rename needs write permission for the directory, not for the file it replaces, so the
// mode 0444 would not stop it by itself; the rewrite has to respect the attribute on its own. The
// count is 3 because the copy was completed, but the action stays since the workspace still has
// its old lines.
TEST_F(RewriteWorkspaceZoomTest, ReadOnlyWorkspaceIsLeftAndTheTemporaryFileKeepsTheNewText) {
  std::string before = CrLf(WorkspaceLines({kKmZoom, kKmZoom, kKmZoom}));
  Write(before);
  ASSERT_EQ(::chmod(workspace.c_str(), 0444), 0);

  ZoomRewriteResult r = Rewrite("0", "2000", ZoomAction::kTurnOn);

  EXPECT_EQ(ReadBytes(workspace), before);
  EXPECT_EQ(ReadBytes(temp), CrLf(WorkspaceLines({kOnZoom, kOnZoom, kOnZoom})));
  EXPECT_EQ(r.outcome, FileOutcome::kReplaceFailed);
  EXPECT_EQ(r.action, ZoomAction::kTurnOn);
  EXPECT_EQ(r.count, 3);
  // The order matters: first the window that names the temporary file, then the count.
  ExpectCalls(prompter, {ReadOnlyMessage(temp), CountMessage(3)});
  struct stat st {};
  ASSERT_EQ(::stat(workspace.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions, which must be as they were set
  // above.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

#ifndef _WIN32  // (on Windows the rewrite's own handle keeps a save by rename out)
// The platform's file system, where another program saves the workspace
// (a new file renamed over it) just before the rewrite's copy would take
// its place.
class SavedMeanwhile final : public FileSystem {
 public:
  // bytes is the content the other program saves; it is handed on to every Saving that
  // BeginReplace creates.
  explicit SavedMeanwhile(std::string bytes) : bytes_(std::move(bytes)) {}
  Result<FileInfo> Stat(const std::string& path) override { return real_.Stat(path); }
  Result<std::unique_ptr<ReadableFile>> OpenForReading(const std::string& path) override {
    return real_.OpenForReading(path);
  }
  // The one call that differs from the platform's. A failed begin is passed on as it is; a
  // successful one is wrapped in a Saving, which takes over the real replacement and remembers the
  // target path.
  Result<std::unique_ptr<Replacement>> BeginReplace(const std::string& target,
                                                    const ReplaceOptions& options) override {
    auto begun = real_.BeginReplace(target, options);
    if (!begun.ok()) return begun;
    return std::unique_ptr<Replacement>(
        std::make_unique<Saving>(std::move(begun.value()), target, bytes_));
  }
  Status SyncFileSystemOf(const std::string& path) override { return real_.SyncFileSystemOf(path); }
  Status SyncDirectory(const std::string& directory) override {
    return real_.SyncDirectory(directory);
  }
  Status Remove(const std::string& path) override { return real_.Remove(path); }
  Result<std::vector<DirectoryEntry>> List(const std::string& directory) override {
    return real_.List(directory);
  }
  std::string CurrentDirectory() override { return real_.CurrentDirectory(); }

 private:
  // Passes every call to the real replacement it owns and adds its own step only to Install, so
  // the copy is prepared just as on the platform.
  class Saving final : public Replacement {
   public:
    Saving(std::unique_ptr<Replacement> real, std::string path, std::string bytes)
        : real_(std::move(real)), path_(std::move(path)), bytes_(std::move(bytes)) {}
    const std::string& target() const override { return real_->target(); }
    const std::string& tempPath() const override { return real_->tempPath(); }
    const FileInfo& targetInfo() const override { return real_->targetInfo(); }
    const std::string& directory() const override { return real_->directory(); }
    ReadableFile* original() override { return real_->original(); }
    Status CreateTemporary() override { return real_->CreateTemporary(); }
    Status Write(std::string_view bytes) override { return real_->Write(bytes); }
    Status Finish(bool sync) override { return real_->Finish(sync); }
    // By now the rewrite has read the old workspace and finished its copy. Writing a second file
    // and renaming it over the path puts a different file under the same name, rather than new
    // bytes in the old one, and the real Install then has to notice it.
    Status Install(bool syncDirectory) override {
      WriteBytes(path_ + ".saved", bytes_);
      EXPECT_EQ(::rename((path_ + ".saved").c_str(), path_.c_str()), 0);
      return real_->Install(syncDirectory);
    }
    void Abandon() override { real_->Abandon(); }
    const std::vector<std::string>& warnings() const override { return real_->warnings(); }

   private:
    std::unique_ptr<Replacement> real_;
    std::string path_;
    std::string bytes_;
  };
  FileSystem& real_ = FileSystem::Default();
  std::string bytes_;
};

// A workspace that another program saved after the rewrite read it keeps
// that program's content; no copy is left, and no copy is named: the
// window says the workspace was changed and not rewritten (no count, no
// "see file"), the action stays for the next try.
TEST_F(RewriteWorkspaceZoomTest, AWorkspaceSavedMeanwhileByAnotherProgramIsKeptAndSaidSo) {
  Write(CrLf(WorkspaceLines({kKmZoom, kKmZoom, kKmZoom})));
  // One Off line, unlike both the old text with three km lines and the three lines the rewrite
  // would write, so the final bytes show whose version survived.
  const std::string theirs = CrLf(WorkspaceLines({kOffZoom}));
  // Declared before the context, which works through it.
  SavedMeanwhile files(theirs);
  RunContext context(files);
  ZoomRewriteResult r =
      RewriteWorkspaceZoom(context, {workspace, temp, "0", "2000", ZoomAction::kTurnOn});
  ShowZoomRewrite(r, prompter);
  EXPECT_EQ(ReadBytes(workspace), theirs);
  EXPECT_EQ(r.outcome, FileOutcome::kFailed);
  EXPECT_EQ(r.status.code(), Status::Code::kChanged) << r.status.message();
  EXPECT_TRUE(r.tempPath.empty()) << r.tempPath;
  EXPECT_EQ(r.action, ZoomAction::kTurnOn);
  EXPECT_FALSE(PathExists(temp));
  // One entry, the workspace itself. Counting the directory also catches a copy under a unique
  // name, which the check of temp would miss, and a ".saved" file that was not renamed.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  ExpectCalls(prompter,
              {{"Сообщение об ошибке!",
                "Рабочий набор изменён другой программой во время работы; он не перезаписан.",
                Icon::kExclamation, Buttons::kOk}});
}

#endif

TEST_F(RewriteWorkspaceZoomTest, TemporaryNamesThatCannotServeArePassedOver) {
  // A directory of the temporary name, a read-only file of that name (which
  // root could truncate but must not), and the workspace itself as the
  // temporary file: each is left as it is and the copy takes a unique name
  // beside the workspace.
  std::filesystem::create_directory(dir.Path("dir_.wor"));
  WriteBytes(dir.Path("ro_.wor"), "not ours");
  // Mode 0444 makes the file unsuitable as a temporary one even though it is an ordinary file in
  // the right directory.
  ASSERT_EQ(::chmod(dir.Path("ro_.wor").c_str(), 0444), 0);
  for (const std::string& tempPath : {dir.Path("dir_.wor"), dir.Path("ro_.wor"), workspace}) {
    // Puts the old zoom line back, since each pass rewrites the same workspace.
    Write(CrLf(WorkspaceLines({kKmZoom})));
    prompter.calls.clear();
    ZoomRewriteResult r =
        RewriteAndTell(workspace, tempPath, "0", "2000", ZoomAction::kTurnOn, prompter);
    EXPECT_EQ(ReadBytes(workspace), CrLf(WorkspaceLines({kOnZoom}))) << tempPath;
    EXPECT_EQ(r.outcome, FileOutcome::kRewritten);
    ExpectCalls(prompter, {CountMessage(1)});
  }
  EXPECT_TRUE(IsDirectory(dir.Path("dir_.wor")));
  EXPECT_EQ(ReadBytes(dir.Path("ro_.wor")), "not ours");
  // Three entries: dir_.wor, ro_.wor and city.wor. The unique name used in each pass has become
  // the workspace, so nothing else remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            3);
}

// No temporary file can be created (on a file system that refuses it).
TEST_F(RewriteWorkspaceZoomTest, NoTemporaryFileCreatableSaysTheDiskCannotBeWritten) {
  std::string before = CrLf(WorkspaceLines({kKmZoom}));
  Write(before);
  testsupport::FaultFileSystem files(FileSystem::Default());
  // Fails the first attempt to create a temporary file for this workspace; the steps before it run
  // on the real file system.
  files.Inject({testsupport::Step::kCreateTemp, 1, workspace, testsupport::FaultKind::kFail});
  RunContext refusing(files);
  ZoomRewriteResult r =
      RewriteWorkspaceZoom(refusing, {workspace, temp, "0", "2000", ZoomAction::kTurnOn});
  ShowZoomRewrite(r, prompter);
  EXPECT_EQ(ReadBytes(workspace), before);
  EXPECT_EQ(r.outcome, FileOutcome::kFailed);
  EXPECT_FALSE(r.status.ok());
  EXPECT_FALSE(PathExists(temp));
  // Two windows: the reason first, then a count of 0, as no zoom line was rewritten.
  ExpectCalls(prompter, {kCannotCreateMessage, CountMessage(0)});
}

TEST_F(RewriteWorkspaceZoomTest,
       ReadingThatBreaksOffRemovesTheTemporaryFileAndSaysTheDiskCannotBeWritten) {
  // This process's own memory opens as a file, but reading at its start fails.
  const std::string broken = "/proc/self/mem";
  // Systems without this file skip the test instead of failing it.
  if (!PathExists(broken)) GTEST_SKIP() << "no " << broken;
  // The workspace lies outside the test's directory, but temp is still a path inside it, so a copy
  // left behind would show up there.
  ZoomRewriteResult r = RewriteAndTell(broken, temp, "0", "2000", ZoomAction::kTurnOn, prompter);
  EXPECT_EQ(r.outcome, FileOutcome::kFailed);
  EXPECT_EQ(r.action, ZoomAction::kTurnOn);
  EXPECT_FALSE(PathExists(temp));
  ExpectCalls(prompter, {kCannotCreateMessage, CountMessage(0)});
}

// The rewrite on a file system that fails at one step: the workspace is
// whole (its old text, or its complete new one when only the directory's
// sync failed), the outcome says which, the status names the step, the
// action toggles only when the new text is in place, and no copy stays.
TEST(RewriteWorkspaceZoom, AFailureAtEachStepLeavesTheWorkspaceWhole) {
  using testsupport::Fault;
  using testsupport::FaultFileSystem;
  using testsupport::FaultKind;
  using testsupport::Step;
  // The outcome follows from how far the run gets. Failing to begin is a refusal, trouble while
  // reading or writing the copy is kFailed, a failed rename is kReplaceFailed with the copy
  // complete, and a failed directory sync is kNotDurable with the new text already in place.
  struct Case {
    Step step;
    FaultKind kind;
    FileOutcome outcome;
  } cases[] = {
      {Step::kBegin, FaultKind::kFail, FileOutcome::kRefused},
      {Step::kRead, FaultKind::kFail, FileOutcome::kFailed},
      {Step::kCreateTemp, FaultKind::kFail, FileOutcome::kFailed},
      {Step::kWrite, FaultKind::kFail, FileOutcome::kFailed},
      {Step::kWrite, FaultKind::kShortWrite, FileOutcome::kFailed},
      {Step::kWrite, FaultKind::kFullDisk, FileOutcome::kFailed},
      {Step::kFinish, FaultKind::kFail, FileOutcome::kFailed},
      {Step::kRename, FaultKind::kFail, FileOutcome::kReplaceFailed},
      {Step::kDirectorySync, FaultKind::kFail, FileOutcome::kNotDurable},
  };
  // Large enough to be written in more than one piece.
  const std::string before = CrLf(WorkspaceLines(std::vector<std::string>(3000, kKmZoom)));
  // The new zoom lines take 34 bytes each with their CR LF, so 3000 of them come to 102,000 bytes.
  // The fault in the second write depends on the text being this long.
  const std::string after = CrLf(WorkspaceLines(std::vector<std::string>(3000, kOffZoom)));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(testsupport::StepName(c.step)) +
                 (c.kind == FaultKind::kShortWrite ? " (short)"
                  : c.kind == FaultKind::kFullDisk ? " (full disk)"
                                                   : ""));
    // A directory for each case, so that the copy a failed rename leaves does not appear in the
    // listing of the next one.
    TempDir dir;
    const std::string workspace = dir.Path("city.wor");
    WriteBytes(workspace, before);
    FaultFileSystem files(FileSystem::Default());
    // The second write, so that a part of the copy is down already.
    const int nth = c.step == Step::kWrite ? 2 : 1;
    // The sync is asked for the directory, so its fault has to be tied to that path; the other
    // steps are tied to the workspace.
    const std::string of = c.step == Step::kDirectorySync ? dir.path() : workspace;
    files.Inject(Fault{c.step, nth, of, c.kind});
    RunContext context(files);
    ZoomRewriteResult r = RewriteWorkspaceZoom(
        context, {workspace, WorkspaceTempName(workspace), "0", "2000", ZoomAction::kTurnOff});
    // Shows that the step was really reached. Without it, a fault that never fired could go
    // unnoticed.
    EXPECT_EQ(files.injected(), 1);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_NE(r.status.message().find(std::string("injected ") + testsupport::StepName(c.step)),
              std::string::npos)
        << r.status.message();
    // Of the outcomes in the table, only kNotDurable comes after the rename, so it alone goes with
    // the new text and the toggled action.
    const bool inPlace = c.outcome == FileOutcome::kNotDurable;
    EXPECT_EQ(ReadBytes(workspace), inPlace ? after : before);
    EXPECT_EQ(r.action, inPlace ? ZoomAction::kTurnOn : ZoomAction::kTurnOff);
    // A failed rename leaves the finished copy where the result says (the
    // window names it); no other step leaves one.
    std::vector<std::string> left = {"city.wor"};
    if (c.step == Step::kRename) {
      // Asserted first, because the path is read and split in the lines below.
      ASSERT_FALSE(r.tempPath.empty());
      EXPECT_EQ(ReadBytes(r.tempPath), after);
      left.push_back(std::filesystem::path(r.tempPath).filename().string());
      // The name of the copy may sort before or after city.wor, so the expected list is put in
      // order before the comparison.
      std::sort(left.begin(), left.end());
    }
    // Compares the whole listing, so that a copy under any name counts as left behind.
    EXPECT_EQ(testsupport::Names(dir), left);
  }
}

// Runs the same bytes, bounds and action through the file and through memory and expects equal
// text and count. The cases include mixed line ends, a last line without one and an empty text,
// which yields a result rather than a refusal.
TEST(RewriteZoomText, SameResultAsTheFileRewrite) {
  struct Case {
    std::string bytes;
    ZoomAction action;
  } cases[] = {
      {CrLf(WorkspaceLines({kKmZoom, kKmZoom, kKmZoom})), ZoomAction::kTurnOn},
      {CrLf(WorkspaceLines({kKmZoom, "\t" + kKmZoom})), ZoomAction::kTurnOff},
      {CrLf(WorkspaceLines({kKmZoom})), ZoomAction::kNone},
      {"a\rb\n    Zoom (1, 2) Units \"m\"", ZoomAction::kTurnOff},
      {"", ZoomAction::kTurnOn},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir.Path("w.wor");
    WriteBytes(path, c.bytes);
    ScriptedPrompter prompter;
    ZoomRewriteResult file =
        RewriteAndTell(path, WorkspaceTempName(path), "10", "2500", c.action, prompter);
    auto memory = RewriteZoomText(c.bytes, "10", "2500", c.action);
    // Asserted because memory is dereferenced below.
    ASSERT_TRUE(memory.has_value());
    EXPECT_EQ(memory->text, ReadBytes(path));
    EXPECT_EQ(memory->count, file.count);
  }
  // A bound that is no number gives an empty optional, where the file rewrite reports kRefused.
  EXPECT_FALSE(RewriteZoomText("    Zoom (1, 2) Units \"m\"", "1", "x", ZoomAction::kTurnOn));
}

TEST(RewriteWorkspaceZoom, LargeWorkspaceIsRewrittenCompletely) {
  // Many layers, so that lines cross the reader's and writer's buffers.
  std::vector<std::string> zoomLines(40000, "    Zoom (0, 5) Units \"km\"");
  // With CR LF the new zoom lines alone make 40,000 times 34, or 1,360,000 bytes. A line lost or
  // split at a buffer's edge would show in the comparison of the whole file.
  std::string before = CrLf(WorkspaceLines(zoomLines));
  TempDir dir;
  std::string path = dir.Path("big.wor");
  WriteBytes(path, before);
  ScriptedPrompter prompter;
  ZoomRewriteResult r =
      RewriteAndTell(path, WorkspaceTempName(path), "0", "2000", ZoomAction::kTurnOff, prompter);
  EXPECT_EQ(r.count, 40000);
  std::vector<std::string> expected(40000, kOffZoom);
  EXPECT_EQ(ReadBytes(path), CrLf(WorkspaceLines(expected)));
  ExpectCalls(prompter, {CountMessage(40000)});
}

}  // namespace
}  // namespace planset
