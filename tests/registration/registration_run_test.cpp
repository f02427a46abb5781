// The run over a list of rasters (RegisterRasters) as the library gives it:
// the questions about a corner another raster has go to the caller's
// prompter, and each answer moves the run on.
#include "registration/registration_run.h"

#include <gtest/gtest.h>

#include "core/fs.h"
#include "core/stop_request.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"

namespace planset::raster {
namespace {

using testsupport::ScriptedPrompter;
using testsupport::TempDir;
using testsupport::WriteBytes;

const char kCoincidence[] = "Сообщение о совпадении координат!";

// a and b on one corner, c on a corner of its own (its list line's).
TEST(RegisterRastersRun, EachAnswerToACoincidingCornerMovesTheRunOn) {
  struct Case {
    Answer answer;
    FileOutcome b;       // the report of b, the raster on a's corner
    bool bWritten;
    std::string endText;  // the end-of-run message
  };
  const Case cases[] = {
      {Answer::kYes, FileOutcome::kRewritten, true, "Зарегистрировано - 3 растров."},
      {Answer::kNo, FileOutcome::kSkipped, false, "Зарегистрировано - 2 растров."},
      // In the window Cancel keeps b current for its corner to be changed;
      // here it is reported and passed over, and not counted.
      {Answer::kCancel, FileOutcome::kFailed, false, "Зарегистрировано - 2 растров."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    TempDir dir;
    for (const char* name : {"a.tif", "b.tif", "c.tif"}) WriteBytes(dir.Path(name), "x");
    CornerListEntry line;
    line.raster = dir.Path("c.tif");
    line.x = "6125000";
    line.y = "1456000";
    const std::vector<RasterToRegister> rasters = {
        {dir.Path("a.tif"), {}}, {dir.Path("b.tif"), {}}, {dir.Path("c.tif"), line}};
    RegisterRunOptions options;
    options.scale = 2000;
    options.dpi = 600;
    options.x = "6123000";
    options.y = "1456000";

    // Every question about the corner gets the case's answer; a run that
    // asks on and on is stopped (and fails below) instead of never ending.
    ScriptedPrompter prompter;
    prompter.onShow = [&prompter, &c](const testsupport::PromptCall& call) {
      if (call.title == kCoincidence) prompter.answers.push_front(c.answer);
      if (prompter.calls.size() > 10) RequestStop(0);
    };
    std::vector<std::string> notes;
    RegisterRunLog log;
    log.note = [&notes](const std::string& n) { notes.push_back(n); };
    const RunOutcome out = RegisterRasters(rasters, options, prompter, log);
    ClearStopRequest();

    EXPECT_EQ(out.end, RunEnd::kCompleted);
    ASSERT_EQ(out.files.size(), 3u);
    EXPECT_EQ(out.files[0].path, dir.Path("a.tif"));
    EXPECT_EQ(out.files[0].outcome, FileOutcome::kRewritten);
    EXPECT_EQ(out.files[1].path, dir.Path("b.tif"));
    EXPECT_EQ(out.files[1].outcome, c.b);
    EXPECT_EQ(out.files[2].path, dir.Path("c.tif"));
    EXPECT_EQ(out.files[2].outcome, FileOutcome::kRewritten);
    EXPECT_EQ(PathExists(dir.Path("b.TAB")), c.bWritten);
    EXPECT_TRUE(PathExists(dir.Path("c.TAB")));
    ASSERT_EQ(prompter.calls.size(), 2u);
    EXPECT_EQ(prompter.calls[0].title, kCoincidence);
    EXPECT_EQ(prompter.calls[1].text, c.endText);
    if (c.answer == Answer::kCancel) {
      EXPECT_EQ(out.files[1].status.code(), Status::Code::kInvalidInput);
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes[0].find("not registered: " + dir.Path("b.tif")), std::string::npos) << notes[0];
    }
  }
}

// Cancel for the last raster ends the run there (without the end-of-run
// message, as a failed write of the last raster does).
TEST(RegisterRastersRun, CancelForTheLastRasterEndsTheRun) {
  TempDir dir;
  for (const char* name : {"a.tif", "b.tif"}) WriteBytes(dir.Path(name), "x");
  RegisterRunOptions options;
  options.scale = 2000;
  options.dpi = 600;
  options.x = "6123000";
  options.y = "1456000";
  ScriptedPrompter prompter;
  prompter.onShow = [&prompter](const testsupport::PromptCall& call) {
    if (call.title == kCoincidence) prompter.answers.push_front(Answer::kCancel);
    if (prompter.calls.size() > 10) RequestStop(0);
  };
  const RunOutcome out =
      RegisterRasters({{dir.Path("a.tif"), {}}, {dir.Path("b.tif"), {}}}, options, prompter);
  ClearStopRequest();
  EXPECT_EQ(out.end, RunEnd::kCompleted);
  ASSERT_EQ(out.files.size(), 2u);
  EXPECT_EQ(out.files[0].outcome, FileOutcome::kRewritten);
  EXPECT_EQ(out.files[1].outcome, FileOutcome::kFailed);
  EXPECT_EQ(out.rewritten, 1);
  EXPECT_FALSE(PathExists(dir.Path("b.TAB")));
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, kCoincidence);
}

}  // namespace
}  // namespace planset::raster
