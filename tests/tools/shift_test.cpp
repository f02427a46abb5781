/*
 * Checks how a coordinate shift is applied to the lines of TAB files and how a whole run over
 * several files behaves. The line tests call the transform on vectors of strings and fix the
 * arithmetic and the number format. The run tests write files into a temporary directory, hand
 * their paths to ShiftRasters through a picker, and then compare the file bytes, the reports and
 * the messages recorded by a scripted prompter. Answers and hooks have to be set on the prompter
 * before the run starts, because it asks while it works. The last test covers the picker that gets
 * its paths from a selection dialog.
 */
#include "tools/shift.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "core/fs.h"
#include "core/stop_request.h"
#include "forms/tool_runs.h"
#include "tests/support/counting_file_system.h"
#include "tests/support/real_files.h"
#include "tests/support/run_context.h"
#include "tests/support/scripted.h"
#include "tests/support/tab_fixtures.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::CrLf;
using testsupport::ReadBytes;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;
using testsupport::WriteBytes;
using Lines = std::vector<std::string>;

// Compared as a whole string with the message shown, so the runs of blanks and the bare carriage
// returns are part of the expected value.
const std::string kInstructions =
    "  Установите  в полях \"X=\" и \"Y=\"  значения, на которые\r"
    "необходимо изменить все координаты. Положительные\r"
    "значения   будут   увеличивать  предыдущие   значения,\r"
    "отрицательные - уменьшать,значение \"0\" - без изменений.\r"
    "Поля \"Dx=\" и \"Dy=\" роли не играют и могут быть любыми.\r"
    "\r"
    "           Для ввода с клавиатуры установите режим\r"
    " \"ВВОД ПОЛЬЗОВАТЕЛЕМ\" - кнопка \"Размер 50х50\".";

// The path comes first and unshortened, so a test can tell from the text which file the run was
// asking about.
std::string Question(const std::string& path) {
  return path + " - неизвестный тип файла!\r\r                     Продолжить?";
}

// Covers which lines change and which pass through. Point lines and the Type line lose their
// leading blanks, and Type becomes upper case, while the RasterStyle line keeps its blanks.
TEST(ShiftTabLines, LineTable) {
  Lines in = testsupport::TabWith(
      {"!table", "!version 400", "!charset WindowsCyrillic", "", "Definition Table",
       "File \"a.tif\"", "  Type \"RASTER\""},
      {"  (2345678.5,6123456.25) (0,0) Label \"Point 1\",", "(1,6123456.250) (5,5)",
       "CoordSys NonEarth Units \"m\"", "", "Units \"m\"", "  RasterStyle 4 1"});
  // X box 100 (northing, second number), Y box -50 (easting, first number).
  TransformedLines out = ShiftTabLines(in, ShiftOffsetsFrom("100", "-50"));
  ASSERT_EQ(out.result, FileOutcome::kRewritten);
  // The boxes cross over: 2345678.5 - 50 = 2345628.5 for the first number and 6123456.25 + 100 =
  // 6123556.25 for the second. The second point gives 1 - 50 = -49, and its 6123456.250 comes out
  // without the trailing zero. The second pair in each line, (0,0) or (5,5), is not shifted.
  Lines expected = {"!table",
                    "!version 400",
                    "!charset WindowsCyrillic",
                    "",
                    "Definition Table",
                    "File \"a.tif\"",
                    "TYPE \"RASTER\"",
                    "(2345628.5,6123556.25) (0,0) Label \"Point 1\",",
                    "(-49,6123556.25) (5,5)",
                    "CoordSys NonEarth Units \"m\"",
                    "",
                    "Units \"m\"",
                    "  RasterStyle 4 1"};
  EXPECT_EQ(out.lines, expected);
}

TEST(ShiftTabLines, ZeroOffsetStillRewritesNumbers) {
  Lines in = testsupport::WrittenTab();
  in[7] = "(1456000.000,6124000.10) (0,0) Label \"Point 1\",";
  TransformedLines out = ShiftTabLines(in, ShiftOffsets{0, 1});
  ASSERT_EQ(out.result, FileOutcome::kRewritten);
  EXPECT_EQ(out.lines[7], "(1456001,6124000.1) (0,0) Label \"Point 1\",");
  EXPECT_EQ(out.lines[13], "  RasterStyle 4 1");
  EXPECT_EQ(out.lines.size(), in.size());
}

// A coordinate that holds no number, or one beyond the range of a double,
// refuses the file instead of becoming the offset alone.
TEST(ShiftTabLines, ACoordinateThatIsNoNumberFailsTheFile) {
  // The cases are an exponent too large for a double (the limit is near 1.8e308), the same
  // overflow written as 400 digits, letters, an empty second number, and a negative overflow. Both
  // positions in the pair are covered.
  for (const std::string& point :
       {std::string("(1E+400,6124000) (0,0) Label \"Point 1\","),
        "(" + std::string(400, '9') + ",6124000) (0,0) Label \"Point 1\",",
        std::string("(abc,6124000) (0,0) Label \"Point 1\","),
        std::string("(1456000,) (0,0) Label \"Point 1\","),
        std::string("(1456000,-1e999) (0,0) Label \"Point 1\",")}) {
    // Cut to 40 characters so that the 400-digit case does not flood a failure message.
    SCOPED_TRACE(point.substr(0, 40));
    Lines in = testsupport::WrittenTab();
    in[7] = point;
    // The transform is built here, not inside ShiftTabLines, because the reason for the failure is
    // read from the transform object afterwards. A failed file gives no lines at all, so no partly
    // shifted result can be written.
    ShiftTransform transform(ShiftOffsets{1, 1});
    TransformedLines out = TransformTabLines(in, transform);
    EXPECT_EQ(out.result, FileOutcome::kFailed);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_NE(transform.FailureReason().find("не число"), std::string::npos);
  }
  // The lenient reading stays: text after the number, a tiny exponent.
  Lines in = testsupport::WrittenTab();
  // Reading stops at the blank, so "1456000 m" counts as 1456000 and the " m" is gone from the
  // output. 1E-400 is too small for a double and counts as 0, so adding 1 gives 1. Underflow is
  // accepted where overflow is refused.
  in[7] = "(1456000 m,1E-400) (0,0) Label \"Point 1\",";
  TransformedLines out = ShiftTabLines(in, ShiftOffsets{1, 1});
  ASSERT_EQ(out.result, FileOutcome::kRewritten);
  EXPECT_EQ(out.lines[7], "(1456001,1) (0,0) Label \"Point 1\",");
}

// A comma is not a decimal sign here: "10,5" is read up to the comma and gives 10, not 10.5. An
// empty box gives 0 instead of an error.
TEST(ShiftOffsetsFrom, BoxTexts) {
  EXPECT_EQ(ShiftOffsetsFrom("10,5", "").dX, 10);
  EXPECT_EQ(ShiftOffsetsFrom("10,5", "").dY, 0);
  EXPECT_EQ(ShiftOffsetsFrom("abc", "-2.5").dY, -2.5);
}

// Starts each test with the instructions marked as already shown; otherwise the first run would
// show them and end before picking any file.
class ShiftRunTest : public ::testing::Test {
 protected:
  std::string WriteTab(const std::string& name, const Lines& lines) {
    std::string p = dir.Path(name);
    WriteBytes(p, CrLf(lines));
    return p;
  }
  // Expected content comes from the same line transform the run uses, so the run tests check file
  // handling and messages, while the arithmetic is fixed by the line tests. The offsets must stay
  // equal to those in Run.
  static Lines Shifted(const Lines& in) {
    return ShiftTabLines(in, ShiftOffsetsFrom("100", "-50")).lines;
  }
  RunOutcome Run(const std::vector<std::string>& paths) {
    FixedPathsPicker picker(paths);
    return ShiftRasters(Context(), flags, "100", "-50", prompter, picker);
  }
  TempDir dir;
  ToolFlags flags{.shiftHintShown = true};
  ScriptedPrompter prompter;
};

// An unset result stands for a cancelled dialog, which differs from an empty list of paths. The
// call count shows whether the run got as far as asking for files.
class CountingPicker : public RegistrationFilePicker {
 public:
  std::optional<std::vector<std::string>> result;
  int calls = 0;
  std::optional<std::vector<std::string>> Pick() override {
    ++calls;
    return result;
  }
};

// The flag belongs to the caller and is set by the first call, so the same arguments lead to the
// picker on the second.
TEST_F(ShiftRunTest, FirstCallShowsOnlyTheInstructions) {
  flags.shiftHintShown = false;
  CountingPicker picker;
  RunOutcome r = ShiftRasters(Context(), flags, "100", "-50", prompter, picker);
  EXPECT_EQ(r.end, RunEnd::kNotStarted);
  EXPECT_TRUE(flags.shiftHintShown);
  EXPECT_EQ(picker.calls, 0);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, "Информация!");
  EXPECT_EQ(prompter.calls[0].text, kInstructions);
  EXPECT_EQ(prompter.calls[0].icon, Icon::kInformation);
  EXPECT_EQ(prompter.calls[0].buttons, Buttons::kOk);
  // The second call goes on to the dialog.
  ShiftRasters(Context(), flags, "100", "-50", prompter, picker);
  EXPECT_EQ(picker.calls, 1);
  EXPECT_EQ(prompter.calls.size(), 1u);  // cancelled: no further message
}

TEST_F(ShiftRunTest, NoOffset) {
  // Each pair reads as zero in both boxes: "abc" holds no number, ",5" has no digit before the
  // comma, and "-0" equals 0. The check comes before the picker, so no files are asked for.
  for (auto [x, y] : {std::pair{"0", "0"}, {"", ""}, {"abc", "0.0"}, {",5", "-0"}}) {
    CountingPicker picker;
    // The prompter outlives the loop's passes; without clearing it the count of one message would
    // hold for the first pair only.
    prompter.calls.clear();
    RunOutcome r = ShiftRasters(Context(), flags, x, y, prompter, picker);
    EXPECT_EQ(r.end, RunEnd::kNotStarted);
    EXPECT_EQ(picker.calls, 0);
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].title, "Сообщение об ошибке!");
    EXPECT_EQ(prompter.calls[0].text,
              "Не введено ни одного смещения\r     в полях \"X=\" или \"Y=\".");
    EXPECT_EQ(prompter.calls[0].icon, Icon::kError);
    EXPECT_EQ(prompter.calls[0].buttons, Buttons::kOk);
  }
}

TEST_F(ShiftRunTest, RunsOverFilesAndAsksAboutUnknownOnes) {
  Lines good = testsupport::WrittenTab();
  Lines other = good;
  // A fourth line holding a single blank is enough to have the file refused. After a Yes the run
  // passes over it, leaves its bytes alone and goes on to c.TAB.
  other[3] = " ";
  std::string a = WriteTab("a.TAB", good);
  std::string b = WriteTab("b.TAB", other);
  std::string c = WriteTab("c.TAB", good);
  prompter.Then(Answer::kYes);
  RunOutcome r = Run({a, b, c});
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  EXPECT_EQ(r.rewritten, 2);
  EXPECT_EQ(ReadBytes(a), CrLf(Shifted(good)));
  EXPECT_EQ(ReadBytes(b), CrLf(other));
  EXPECT_EQ(ReadBytes(c), CrLf(Shifted(good)));
  EXPECT_FALSE(PathExists(dir.Path("b.tmp")));
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[0].title, "Сообщение об ошибке!");
  EXPECT_EQ(prompter.calls[0].text, Question(b));
  EXPECT_EQ(prompter.calls[0].icon, Icon::kError);
  EXPECT_EQ(prompter.calls[0].buttons, Buttons::kYesNo);
  EXPECT_EQ(prompter.calls[1].title, "Окончание работы!");
  EXPECT_EQ(prompter.calls[1].text, "Перезаписано файлов - 2");
  EXPECT_EQ(prompter.calls[1].icon, Icon::kInformation);
  EXPECT_EQ(prompter.calls[1].buttons, Buttons::kOk);
  ASSERT_EQ(r.files.size(), 3u);
  EXPECT_EQ(r.files[1].outcome, FileOutcome::kRefused);
}

TEST_F(ShiftRunTest, NoEndsTheRun) {
  Lines good = testsupport::WrittenTab();
  // Six lines are too few: the outcome is kFailed, not the kRefused of a wrong line, yet the user
  // gets the same question.
  Lines shortFile(good.begin(), good.begin() + 6);
  std::string a = WriteTab("a.TAB", good);
  std::string b = WriteTab("b.TAB", good);
  std::string bad = WriteTab("bad.TAB", shortFile);
  std::string d = WriteTab("d.TAB", good);

  // No for the first file: nothing more is shown.
  prompter.Then(Answer::kNo);
  RunOutcome r = Run({bad, a});
  // With nothing rewritten, a stop shows no end-of-run message; the second run below stops with
  // two files done and does show it.
  EXPECT_EQ(r.end, RunEnd::kStopped);
  EXPECT_EQ(r.rewritten, 0);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, Question(bad));
  EXPECT_EQ(ReadBytes(a), CrLf(good));

  // No after two files: the end-of-run message with 2; the rest untouched.
  prompter.calls.clear();
  prompter.Then(Answer::kNo);
  // The first run left a.TAB as it was, so it can be used again. Three reports come back for four
  // paths, since d.TAB was not taken up.
  r = Run({a, b, bad, d});
  EXPECT_EQ(r.end, RunEnd::kStopped);
  EXPECT_EQ(r.rewritten, 2);
  ASSERT_EQ(prompter.calls.size(), 2u);
  EXPECT_EQ(prompter.calls[1].text, "Перезаписано файлов - 2");
  EXPECT_EQ(ReadBytes(d), CrLf(good));
  EXPECT_EQ(r.files.size(), 3u);
  EXPECT_EQ(r.files[2].outcome, FileOutcome::kFailed);
}

// A stop request (an interrupt, the session manager's end) while the run is
// at a file: the files before take their places, the rest are listed as not
// reached, no temporary file stays and no end-of-run message is shown.
TEST_F(ShiftRunTest, StopRequestEndsTheRunAtAFilesBorder) {
  Lines good = testsupport::WrittenTab();
  Lines shortFile(good.begin(), good.begin() + 6);
  std::string a = WriteTab("a.TAB", good);
  std::string bad = WriteTab("bad.TAB", shortFile);
  std::string c = WriteTab("c.TAB", good);
  std::string d = WriteTab("d.TAB", good);
  // The request comes while the question about bad.TAB is open.
  prompter.onShow = [](const testsupport::PromptCall&) { RequestStop(SIGTERM); };
  RunOutcome r = Run({a, bad, c, d});
  // The request is not tied to this run's objects, so it has to be withdrawn before another test
  // starts a run.
  ClearStopRequest();
  EXPECT_EQ(r.end, RunEnd::kInterrupted);
  EXPECT_EQ(r.rewritten, 1);
  EXPECT_EQ(ReadBytes(a), CrLf(Shifted(good)));
  EXPECT_EQ(ReadBytes(c), CrLf(good));
  EXPECT_EQ(ReadBytes(d), CrLf(good));
  // bad.TAB is missing from this list because the run had already taken it up when the request
  // came.
  EXPECT_EQ(r.notReached, (std::vector<std::string>{c, d}));
  EXPECT_EQ(prompter.calls.size(), 1u);  // the question only
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            4);
}

// A stop request while the run is still looking at each file to take each
// once (long where a look is slow): it ends there, before any file, and the
// look goes no further. Names spread over many directories are looked at
// one by one; many names of one directory through its listing, which is a
// border too.
TEST_F(ShiftRunTest, StopRequestWhileTheFilesAreLookedAt) {
  struct Case {
    const char* what;
    int directories;
    long stopAtCall;
  };
  // Forty files over 20 directories make two in each, and the stop comes during the tenth file
  // system call. With one directory, the stop comes during the very first call.
  for (const Case& c : {Case{"a look a name", 20, 10}, Case{"one listing", 1, 1}}) {
    SCOPED_TRACE(c.what);
    Lines good = testsupport::WrittenTab();
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
      const std::string sub = std::string(c.what) + std::to_string(i % c.directories);
      std::filesystem::create_directories(dir.Path(sub));
      paths.push_back(WriteTab(sub + "/f" + std::to_string(i) + ".TAB", good));
    }
    testsupport::CountingFileSystem fs;
    bool stop = false;
    long callsAtStop = 0;
    // The files are written before this file system exists, so the numbering counts the run's own
    // calls. The flag flips inside a call, and the run can notice it only when it next asks its
    // stop token.
    fs.onCall = [&](long n) {
      if (n == c.stopAtCall) {
        stop = true;
        callsAtStop = n;
      }
    };
    RunContext context(fs, StopToken([&] { return stop; }));
    FixedPathsPicker picker(paths);
    RunOutcome r = ShiftRasters(context, flags, "100", "-50", prompter, picker);
    EXPECT_EQ(r.end, RunEnd::kInterrupted);
    EXPECT_EQ(r.rewritten, 0);
    EXPECT_EQ(r.notReached, paths);
    // Stays 0 if the run never got to the chosen call, so this proves that the stop happened where
    // the case wants it.
    EXPECT_EQ(callsAtStop, c.stopAtCall);
    EXPECT_LE(fs.calls(), callsAtStop + 1);  // the look at hand finished, no other begun
    for (const auto& p : paths) EXPECT_EQ(ReadBytes(p), CrLf(good)) << p;
    EXPECT_TRUE(prompter.calls.empty());
  }
}

TEST_F(ShiftRunTest, ReadOnlyFileEndsTheRunWithoutSummary) {
  Lines good = testsupport::WrittenTab();
  std::string a = WriteTab("a.TAB", good);
  std::string b = WriteTab("b.TAB", good);
  std::string c = WriteTab("c.TAB", good);
  ::chmod(b.c_str(), 0444);
  RunOutcome r = Run({a, b, c});
  // The copy of b.TAB is finished and fails only when it should take the file's place. The run
  // then stops without a question, leaves the shifted copy as b.tmp, and does not touch c.TAB.
  EXPECT_EQ(r.end, RunEnd::kStopped);
  EXPECT_EQ(r.rewritten, 1);
  EXPECT_FALSE(r.summaryShown);
  EXPECT_EQ(ReadBytes(a), CrLf(Shifted(good)));
  EXPECT_EQ(ReadBytes(b), CrLf(good));
  EXPECT_EQ(ReadBytes(dir.Path("b.tmp")), CrLf(Shifted(good)));
  EXPECT_EQ(ReadBytes(c), CrLf(good));
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, "Ошибка записи на диск!");
  EXPECT_EQ(prompter.calls[0].text, "Снимите с файлов атрибут < Только чтение >");
  EXPECT_EQ(prompter.calls[0].icon, Icon::kError);
  EXPECT_EQ(prompter.calls[0].buttons, Buttons::kOk);
  EXPECT_EQ(r.files.back().outcome, FileOutcome::kReplaceFailed);
}

// An empty list is a completed run with a count of 0, unlike a cancelled picker, which ends
// without a message.
TEST_F(ShiftRunTest, NoFileChosenShowsZero) {
  RunOutcome r = Run({});
  EXPECT_EQ(r.end, RunEnd::kCompleted);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].text, "Перезаписано файлов - 0");
}

// Writes into the same event list as the hide and show callbacks, so their order can be compared.
// The list must be set before Run, which uses the pointer unchecked.
class FakeSelectionDialog : public FileSelectionDialog {
 public:
  std::vector<std::string>* events = nullptr;
  bool cancel = false;
  DialogMode mode = DialogMode::kNone;
  void Run(DialogMode m, FileSelection& selection) override {
    mode = m;
    events->push_back("dialog");
    selection.otmena = cancel;
    selection.directory = "/maps";
    // Only b.TAB and c.TAB are marked as selected. The entries are filled in on a cancel too, so
    // the picker's empty result then has to come from otmena, not from a lack of names.
    selection.entries = {{"a.TAB", false}, {"b.TAB", true}, {"c.TAB", true}};
  }
};

TEST(SelectionDialogPicker, HidesShowsAndTakesTheSelectedPaths) {
  std::vector<std::string> events;
  FakeSelectionDialog dialog;
  dialog.events = &events;
  FileSelection selection;
  SelectionDialogPicker picker(
      dialog, selection, [&] { events.push_back("hide"); }, [&] { events.push_back("show"); });
  auto paths = picker.Pick();
  ASSERT_TRUE(paths.has_value());
  // The directory has no separator at its end, so the picker has to put one between it and each
  // name.
  EXPECT_EQ(*paths, (std::vector<std::string>{"/maps/b.TAB", "/maps/c.TAB"}));
  EXPECT_EQ(dialog.mode, DialogMode::kRegistrationFiles);
  EXPECT_EQ(events, (std::vector<std::string>{"hide", "dialog", "show"}));
  dialog.cancel = true;
  EXPECT_FALSE(picker.Pick().has_value());
  EXPECT_EQ(events.size(), 6u);  // shown again after a cancel too
}

}  // namespace
}  // namespace planset
