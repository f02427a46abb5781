// What the undo question says of each tool's run: the run in the operator's
// words, from the options its journal keeps; what its end message says of
// each file left.
#include <gtest/gtest.h>

#include "forms/run_undo.h"
#include "registration/sheet_settings.h"
#include "tests/support/scripted.h"

namespace planset {
namespace {

// Fills in only the fields that the description is made from. `undoes` matters for an undo run
// alone, where it holds the number of the run taken back.
RunHead HeadOf(const std::string& tool, std::vector<std::string> options, int undoes = 0) {
  RunHead head;
  head.tool = tool;
  head.options = std::move(options);
  head.undoes = undoes;
  return head;
}

// Where a tool has a function that builds its journal options, the case uses it, so a change to
// the options that the description can't read shows up here.
TEST(RunDescription, EachToolInTheOperatorsWords) {
  SheetSettings settings;
  settings.SelectScale(2000);
  settings.SelectResolution(600);
  RasterTypeChoice jpg;
  jpg.RasterTypeCode = RasterTypeCode("jpg");
  jpg.Ch1 = false;
  const struct {
    RunHead head;
    std::string text;
  } cases[] = {
      {HeadOf("shift", ShiftJournalOptions("6125000", "-1458000")),
       "Сдвиг растров по осям X и Y: X = +6125000, Y = -1458000"},
      {HeadOf("retype", RasterTypeJournalOptions(jpg)),
       "Изменение типа растра: тип JPG, непрозрачный"},
      {HeadOf("register", RegisterJournalOptions(settings)),
       "Регистрация растров: масштаб 1:2000, 600 точек на дюйм"},
      {HeadOf("reregister", {"--catalog", "/d/kat.txt"}), "Перепривязка по каталогу /d/kat.txt"},
      {HeadOf("export", {"-o", "/d/kat.txt"}), "Выгрузка в каталог координат /d/kat.txt"},
      {HeadOf("zoom", ZoomJournalOptions("0", "2000", true, "/d/city.wor")),
       "Пределы показа рабочего набора /d/city.wor: от 0 до 2000, выключены"},
      {HeadOf("zoom", ZoomJournalOptions("100", "300", false, "/d/town.wor")),
       "Пределы показа рабочего набора /d/town.wor: от 100 до 300, включены"},
      {HeadOf("clean", {"/d"}), "Удаление оставленных копий"},
      {HeadOf("undo", {"7"}, 7), "Отмена операции 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunDescription(c.head), c.text) << c.head.tool;
}

// Each file left is told how it changed since the run, from how the undo
// found it, whatever words its name or its status's text hold.
TEST(UndoEnd, EachFileLeftToldHowItChanged) {
  // Puts the path and the English words into the status text, as a bait for any code that would
  // look for the cause there instead of in `how`.
  auto changed = [](const std::string& path, UndoChange how, const char* words) {
    return UndoFile{path, UndoResult::kChangedSince,
                    Status::Changed("\"" + path + "\" " + words + " since the run"), how};
  };
  UndoOutcome out;
  out.files = {
      {"/d/a.TAB", UndoResult::kRestored, {}},
      changed("/d/was removed/b.TAB", UndoChange::kContent, "was changed"),
      changed("/d/was made again/c.TAB", UndoChange::kRemoved, "was removed"),
      changed("/d/was removed/d.TAB.1.tmp", UndoChange::kMadeAgain, "was made again"),
      {"/d/e.TAB", UndoResult::kFailed, Status::ReadOnly("\"/d/e.TAB\" is read-only")},
  };
  testsupport::ScriptedPrompter prompter;
  WindowUndo undo(FileSystem::Default(), "/nonexistent");
  undo.ShowEnd(prompter, out);
  ASSERT_EQ(prompter.calls.size(), 1u);
  // One file was restored and four were left, three changed since and one failed. Only those left
  // are listed by path, and the failed one gets its reason from its result.
  EXPECT_EQ(prompter.calls[0].text,
            "Восстановлено файлов - 1\rОставлено файлов - 4"
            "\r/d/was removed/b.TAB - изменён после операции"
            "\r/d/was made again/c.TAB - файл удалён"
            "\r/d/was removed/d.TAB.1.tmp - файл создан снова"
            "\r/d/e.TAB - не удалось записать");
  EXPECT_EQ(prompter.calls[0].icon, Icon::kExclamation);
}

}  // namespace
}  // namespace planset
