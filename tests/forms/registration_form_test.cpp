// The registration button's press in the window: the session's run and
// the questions and messages the form adds to it.
#include "forms/registration_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/fs.h"
#include "tests/support/real_files.h"
#include "tests/support/scripted.h"
#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using testsupport::ReadBytes;
using testsupport::ScriptedPrompter;
using testsupport::TempDir;

// The title of the closing message. It appears in the same press that handles the last picked
// raster, not in a further one.
const char kEnd[] = "Конец регистрации!";

// Drives one form and one session against real files, with the file dialog and the answers
// scripted. The session outlives each Pick, so a second Pick in a test begins a new run that still
// knows the rasters recorded by the earlier ones. The prompter's calls also pile up over the whole
// test, so an index into them counts from the test's start, not from the latest Pick.
class RegistrationRun : public ::testing::Test {
 protected:
  // The corner starts at X 6123000, Y 1456000. At 1:2000 a 50 cm sheet covers 1000 m, which is the
  // distance StepX moves, so one step lands on the neighbouring sheet's corner.
  void SetUp() override {
    settings.SetX("6123000");
    settings.SetY("1456000");
    settings.ClickResolution(600);
    settings.ClickScale(2000);
  }
  // Picks `names` in the temporary directory; `selected` lists the picked ones.
  void Pick(const std::vector<std::string>& names, const std::vector<int>& selected) {
    // The dialog's result is cleared first, or the entries of an earlier Pick would stay in the
    // list and shift the indexes in `selected`.
    dialog.next = {};
    // The confirmed path is the first name even when `selected` leaves it out, so `names` must not
    // be empty.
    dialog.next.confirmedPath = dir.Path(names[0]);
    dialog.next.directory = dir.path();
    dialog.next.A = "*.tif";
    for (const auto& n : names) dialog.next.entries.push_back({n, false});
    // The indexes are 0-based positions in `names`. They only set flags, so the order given in
    // `selected` is lost here.
    for (int i : selected) dialog.next.entries[static_cast<size_t>(i)].selected = true;
    form.SelectRasters(dialog, selection, prompter, false);
  }
  // Goes through a whole number and back to text: "6123000" becomes "6124000". Two presses without
  // a StepX between them use the same corner, which is how the tests bring about a coincidence.
  void StepX() { settings.SetX(std::to_string(std::stoll(settings.X()) + 1000)); }
  // Questions and end messages come out in the order shown, so comparing the whole list also
  // proves that no other message appeared.
  std::vector<std::string> Titles() const {
    std::vector<std::string> t;
    for (const auto& c : prompter.calls) t.push_back(c.title);
    return t;
  }

  // Declared first and so destroyed last: the directory is still there while the members below are
  // torn down.
  TempDir dir;
  SheetSettings settings;
  RegistrationSession session;
  // The form is built on the session above it, so the session has to be declared before it.
  RegistrationForm form{session, FileSystem::Default()};
  testsupport::ScriptedSelectionDialog dialog;
  FileSelection selection;
  ScriptedPrompter prompter;
};

// Each press gets a corner of its own, so no question interrupts the run and the third press alone
// brings up a message.
TEST_F(RegistrationRun, ThreeRastersThenTheEndMessage) {
  Pick({"a.tif", "b.tif", "c.tif"}, {0, 1, 2});
  EXPECT_EQ(dialog.mode, DialogMode::kRasters);
  EXPECT_TRUE(session.cmdOkEnabled());
  EXPECT_EQ(session.lblFileName(), dir.Path("a.tif"));
  // The registration file's name is the raster's with its extension replaced by .TAB, in the same
  // directory.
  EXPECT_EQ(session.lblFilRegName(), dir.Path("a.TAB"));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
    StepX();
  }
  for (const char* n : {"a.TAB", "b.TAB", "c.TAB"}) EXPECT_TRUE(PathExists(dir.Path(n))) << n;
  // The file refers to its raster by bare name, without the directory, and its lines end in CR LF.
  EXPECT_NE(ReadBytes(dir.Path("b.TAB")).find("File \"b.tif\"\r\n"), std::string::npos);
  // A single call for three presses: nothing was asked, and the end message came once.
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, kEnd);
  EXPECT_EQ(prompter.calls[0].text, "Зарегистрировано - 3 растров.");
  EXPECT_EQ(prompter.calls[0].icon, Icon::kInformation);
  EXPECT_EQ(session.lblFileName(), "Нет выбранных растров!");
  EXPECT_EQ(session.lblFilRegName(), "Не выбран растр!");
  EXPECT_FALSE(session.cmdOkEnabled());
  EXPECT_TRUE(session.command3Enabled());
  // The records stay after the run has ended. Later runs are checked against them.
  EXPECT_EQ(session.processed().size(), 3u);
  // Nothing is current any more: a press writes nothing.
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kNoRaster);
}

// The session finds a.tif already recorded with the same X and Y, so it asks before writing. The
// answer decides about the file only; the record stays single either way.
TEST_F(RegistrationRun, SameRasterOnItsRecordedCornerAsksWhetherToRegisterItAgain) {
  Pick({"a.tif"}, {0});
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  // Marker bytes in place of the real registration file show whether a later press rewrote it.
  testsupport::WriteBytes(dir.Path("a.TAB"), "kept");
  Pick({"a.tif"}, {0});
  // The question is asked inside RegisterNext, so its answer has to be queued before the press.
  prompter.Then(Answer::kNo);
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kSkipped);
  // Call 0 is the first run's end message, call 1 the question, and call 2 the end message of the
  // second run, which follows the skip at once because a.tif was its only raster.
  ASSERT_EQ(prompter.calls.size(), 3u);
  EXPECT_EQ(prompter.calls[1].title, "Повторная регистрация!");
  EXPECT_EQ(prompter.calls[1].text,
            "Повтор растра с прежними координатами! Регистрировать? (Да/Нет->Пропустить)");
  EXPECT_EQ(prompter.calls[1].icon, Icon::kNone);
  EXPECT_EQ(prompter.calls[1].buttons, Buttons::kYesNo);
  // The count belongs to the run and restarts with each Pick: the one file written in the first
  // run is not included.
  EXPECT_EQ(prompter.calls[2].text, "Зарегистрировано - 0 растров.");
  EXPECT_EQ(ReadBytes(dir.Path("a.TAB")), "kept");

  // Yes writes it again without recording a second entry.
  Pick({"a.tif"}, {0});
  prompter.Then(Answer::kYes);
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  EXPECT_NE(ReadBytes(dir.Path("a.TAB")), "kept");
  EXPECT_EQ(prompter.calls.back().text, "Зарегистрировано - 1 растров.");
  EXPECT_EQ(session.processed().size(), 1u);
}

// Three rasters and two corners: a takes 6123000, b is stopped there and moves to 6124000, and c
// then meets b's corner. This tells apart the count of files written and the list of recorded
// corners.
TEST_F(RegistrationRun, AnotherRasterOnARecordedCornerAsksAboutTheCoincidence) {
  Pick({"a.tif", "b.tif", "c.tif"}, {0, 1, 2});
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  // b on a's corner: Cancel keeps b current, the corner is moved, the next
  // press writes it without a question and counts it once.
  prompter.Then(Answer::kCancel);
  // kStayed leaves the run where it was: b is still current, has no file, and the next press tries
  // it again.
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kStayed);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, "Сообщение о совпадении координат!");
  // The other raster, which has the corner already, is named.
  EXPECT_EQ(prompter.calls[0].text,
            "Совпадение координат у разных растров! Регистрировать? "
            "(Да/Нет->Пропустить/Отмена->Изменить)\r\nЭтот угол уже у растра " +
                dir.Path("a.tif"));
  EXPECT_EQ(prompter.calls[0].icon, Icon::kQuestion);
  EXPECT_EQ(prompter.calls[0].buttons, Buttons::kYesNoCancel);
  EXPECT_EQ(session.lblFileName(), dir.Path("b.tif"));
  EXPECT_FALSE(PathExists(dir.Path("b.TAB")));
  StepX();
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  // Still one call: the corner is compared afresh at each press, so the moved b passes without a
  // question.
  EXPECT_EQ(prompter.calls.size(), 1u);
  // c on b's corner: Yes writes c but records nothing for it; No would skip.
  prompter.Then(Answer::kYes);
  // There is no StepX after b was written, so c is offered the corner 6124000 that b has just
  // recorded.
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  EXPECT_TRUE(PathExists(dir.Path("c.TAB")));
  // The records hold a and b only, while the end message counts all three files written.
  EXPECT_EQ(session.processed().size(), 2u);
  EXPECT_EQ(prompter.calls.back().text, "Зарегистрировано - 3 растров.");
}

// A skip moves on like a write does. Since b is the last raster, the same press also ends the run,
// and its count holds only a.
TEST_F(RegistrationRun, NoToTheCoincidenceSkipsTheRaster) {
  Pick({"a.tif", "b.tif"}, {0, 1});
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  prompter.Then(Answer::kNo);
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kSkipped);
  EXPECT_FALSE(PathExists(dir.Path("b.TAB")));
  EXPECT_EQ(prompter.calls.back().text, "Зарегистрировано - 1 растров.");
}

// The record of a.tif says 6123000 while the settings have moved on, so the form asks whether to
// change it. All three answers are tried on one session, and the record must keep its first corner
// until Yes is given.
TEST_F(RegistrationRun, SameRasterOnAnotherCornerAsksWhetherToChangeItsCorner) {
  Pick({"a.tif"}, {0});
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  for (Answer a : {Answer::kCancel, Answer::kNo, Answer::kYes}) {
    Pick({"a.tif"}, {0});
    // The steps add up over the loop: Cancel is tried at 6124000, No at 6125000 and Yes at
    // 6126000.
    StepX();
    prompter.Then(a);
    PressOutcome o = form.RegisterNext(settings, true, prompter).outcome;
    // After Cancel the run goes on, so the question is the last call. No and Yes finish the
    // one-raster run, and its end message pushes the question back to the last but one.
    EXPECT_EQ(prompter.calls[prompter.calls.size() - (a == Answer::kCancel ? 1 : 2)].title,
              "Повторная регистрация растра!");
    if (a == Answer::kCancel) {
      EXPECT_EQ(o, PressOutcome::kStayed);
      EXPECT_EQ(session.processed()[0].cornerX, "6123000");
    } else if (a == Answer::kNo) {
      EXPECT_EQ(o, PressOutcome::kSkipped);
      EXPECT_EQ(session.processed()[0].cornerX, "6123000");
    } else {
      EXPECT_EQ(o, PressOutcome::kWritten);
      // Yes replaces the corner in the existing record, so entry 0 now holds 6126000.
      EXPECT_EQ(session.processed()[0].cornerX, settings.X());
    }
  }
  // Call 0 is the first run's end message, so call 1 is the question answered with Cancel.
  const auto& changeQuestion = prompter.calls[1];
  EXPECT_EQ(changeQuestion.text, "Изменить координаты? (Да/Нет->Пропустить/Отмена->Изменить)");
  EXPECT_EQ(changeQuestion.icon, Icon::kQuestion);
  EXPECT_EQ(changeQuestion.buttons, Buttons::kYesNoCancel);
}

// Registers the same two rasters on the same two corners before and after a reset. Without the
// reset each press of the second run would ask about a repeat.
TEST_F(RegistrationRun, ResetForgetsTheProcessedRasters) {
  Pick({"a.tif", "b.tif"}, {0, 1});
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  StepX();
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  session.ResetProcessedList();
  EXPECT_TRUE(session.processed().empty());
  // Command3 is enabled only while there are records: it is on after a finished run and off again
  // once the list is empty.
  EXPECT_FALSE(session.command3Enabled());
  // X goes back to its first value, so that a and b meet exactly their old corners, 6123000 and
  // 6124000.
  settings.SetX("6123000");
  Pick({"a.tif", "b.tif"}, {0, 1});
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  StepX();
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  // Two end messages and nothing between them: no question was asked in the second run.
  EXPECT_EQ(Titles(), (std::vector<std::string>{kEnd, kEnd}));
}

// The run follows the positions in the list, not the order of picking. It starts at the first
// selected entry, passes over 1 and 4, and ends after 5 without touching 6 and 7.
TEST_F(RegistrationRun, VisitsSelectedEntriesInListOrder) {
  // Entries 2, 5 and 3 (1-based) picked, in any click order; unselected tail.
  Pick({"1.tif", "2.tif", "3.tif", "4.tif", "5.tif", "6.tif", "7.tif"}, {4, 1, 2});
  std::vector<std::string> visited;
  // The current index becomes empty once the last selected raster is done, which ends the loop.
  while (session.currentIndex()) {
    visited.push_back(session.lblFileName());
    EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
    StepX();
  }
  EXPECT_EQ(visited,
            (std::vector<std::string>{dir.Path("2.tif"), dir.Path("3.tif"), dir.Path("5.tif")}));
  EXPECT_EQ(prompter.calls.back().text, "Зарегистрировано - 3 растров.");
}

// Files are listed but none is marked selected, so there is no current raster. The press shows no
// end message either, as no run was under way.
TEST_F(RegistrationRun, SelectionWithoutSelectedEntriesAllowsNoRegistration) {
  Pick({"a.tif", "b.tif"}, {});
  EXPECT_FALSE(session.cmdOkEnabled());
  EXPECT_FALSE(session.currentIndex().has_value());
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kNoRaster);
  EXPECT_TRUE(prompter.calls.empty());
}

// The dialog is cancelled in the middle of a run, while b is current. The run stops and the raster
// label is cleared, but the label of the registration file still shows b.TAB and the record of a
// remains.
TEST_F(RegistrationRun, CancelKeepsListAndLabelButAllowsNothing) {
  Pick({"a.tif", "b.tif"}, {0, 1});
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  dialog.cancel = true;
  form.SelectRasters(dialog, selection, prompter, false);
  EXPECT_EQ(session.lblFileName(), "Нет выбранных растров!");
  EXPECT_EQ(session.lblFilRegName(), dir.Path("b.TAB"));
  EXPECT_EQ(session.processed().size(), 1u);
  EXPECT_FALSE(session.cmdOkEnabled());
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kNoRaster);
}

// The call without the flag shows no hint and does not use it up. Of the next two calls only the
// first shows it, while the dialog itself opens all three times.
TEST_F(RegistrationRun, HintOnlyWithPodskAndOncePerRun) {
  dialog.cancel = true;
  form.SelectRasters(dialog, selection, prompter, false);
  EXPECT_TRUE(prompter.calls.empty());
  form.SelectRasters(dialog, selection, prompter, true);
  form.SelectRasters(dialog, selection, prompter, true);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, "Выбор растров");
  EXPECT_EQ(prompter.calls[0].text,
            "          Для регистрации растров укажите директорию. \r\n"
            "Выбор растров производите используя клавиши Shift и Ctrl.");
  EXPECT_EQ(dialog.runs, 3);
}

// A press that can't write must leave the session as it was before it: no count, no record, and
// the raster still current, so that the operator can simply press again.
TEST_F(RegistrationRun, FailedWriteIsTakenBack) {
  Pick({"a.tif"}, {0});
  ::chmod(dir.path().c_str(), 0555);  // no file can be created in the directory
  // Root may still create files in a 0555 directory; make the target read-only too.
  testsupport::WriteBytes(dir.Path("a.TAB"), "old");
  ::chmod(dir.Path("a.TAB").c_str(), 0444);
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWriteFailed);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, "Ошибка записи на диск!");
  EXPECT_EQ(prompter.calls[0].text,
            "Невозможно записать файл по указаному пути. Или это CD-диск,\r"
            "или диск защищен от записи");
  EXPECT_EQ(session.registeredCount(), 0);
  // A record left behind here would make the retry below look like a repeated registration and
  // bring up a question.
  EXPECT_TRUE(session.processed().empty());
  EXPECT_EQ(session.lblFileName(), dir.Path("a.tif"));
  EXPECT_FALSE(session.command3Enabled());
  // The retry after the operator fixed the file asks no duplicate question.
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.Path("a.TAB").c_str(), 0644);
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWritten);
  EXPECT_EQ(prompter.calls.back().text, "Зарегистрировано - 1 растров.");
}

// The registration file is written in the Cyrillic code page, which has no place for these
// characters. The outcome is the same as for a failed write, but the message has its own title and
// names the raster.
TEST_F(RegistrationRun, RasterNameOutsideTheCodePageIsReportedNotWritten) {
  Pick({"写真.tif"}, {0});
  EXPECT_EQ(form.RegisterNext(settings, true, prompter).outcome, PressOutcome::kWriteFailed);
  ASSERT_EQ(prompter.calls.size(), 1u);
  EXPECT_EQ(prompter.calls[0].title, "Сообщение об ошибке!");
  EXPECT_NE(prompter.calls[0].text.find("写真.tif"), std::string::npos);
  EXPECT_FALSE(PathExists(dir.Path("写真.TAB")));
  EXPECT_EQ(session.registeredCount(), 0);
}

// Only names are worked out here, so Windows paths can be checked on any system. A drive root
// already ends in a separator and gets no second one, and the dot in "Scans.2006" is not taken for
// the start of an extension.
TEST(RegistrationPaths, DriveRootAndDottedDirectory) {
  RegistrationSession s;
  s.BeginRun("C:\\", {{"1.tif", true}}, "*.tif");
  EXPECT_EQ(s.lblFileName(), "C:\\1.tif");
  EXPECT_EQ(s.lblFilRegName(), "C:\\1.TAB");
  s.BeginRun("D:\\Scans.2006", {{"1234.tif", true}}, "*.tif");
  EXPECT_EQ(s.Filreg(), "D:\\Scans.2006\\1234.TAB");
}

}  // namespace
}  // namespace planset
