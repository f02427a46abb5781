/*
 * Builds the Russian question shown before a bulk run and asks it. The text functions only compose
 * strings, choosing the noun's ending from the count, while ConfirmRun shows the result and
 * reduces the answer to true or false. ConfirmedShiftPicker joins both to a file picker, so the
 * question comes between choosing the files and using them.
 */
#include "forms/run_questions.h"

#include "core/numbers.h"

namespace planset {
namespace {

// True for 1, 21 and 101 but not for 11 or 111, since 111 % 100 is 11.
bool EndsInOne(size_t count) { return count % 10 == 1 && count % 100 != 11; }
// True for 2, 23 and 104 but not for 12 to 14 or 112 to 114. Zero fits neither test and takes the
// plural "файлов".
bool EndsInTwoToFour(size_t count) {
  const size_t last = count % 10;
  const size_t tens = count % 100;
  return last >= 2 && last <= 4 && (tens < 12 || tens > 14);
}

std::string Count(size_t count, const std::string& word) {
  return std::to_string(count) + " " + word;
}

}  // namespace

std::string FilesAccusative(size_t count) {
  if (EndsInOne(count)) return "файл";
  return EndsInTwoToFour(count) ? "файла" : "файлов";
}

std::string FilesGenitive(size_t count) { return EndsInOne(count) ? "файла" : "файлов"; }

std::string SignedOffsetText(double value) {
  // Zero is answered first so that it carries no sign; negative zero compares equal and also gives
  // "0".
  if (value == 0) return "0";
  const std::string text = NumberText(value);
  return value > 0 ? "+" + text : text;
}

std::string ShiftQuestionText(size_t files, ShiftOffsets offsets) {
  return "Сдвинуть " + Count(files, FilesAccusative(files)) +
         " на X = " + SignedOffsetText(offsets.dX) + ", Y = " + SignedOffsetText(offsets.dY) + "?";
}

std::string RasterTypeQuestionText(size_t files, RasterTypeChoice choice) {
  // Stands unless the table has the chosen code, which is how a choice that keeps the File lines
  // is worded.
  std::string type = "прежний";
  for (const RasterType& t : kRasterTypes) {
    if (t.code == choice.RasterTypeCode) {
      type.clear();
      // Only a to z are raised, by hand, so the result does not depend on the locale.
      for (char c : t.extension)
        type += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
  }
  return "Установить у " + Count(files, FilesGenitive(files)) + " тип растра: " + type + ", " +
         (choice.Ch1 ? "прозрачный" : "непрозрачный") + "?";
}

std::string ReregisterQuestionText(size_t files, std::string_view catalogPath) {
  return "Перерегистрировать " + Count(files, FilesAccusative(files)) + " по каталогу " +
         std::string(catalogPath) + "?";
}

std::string ZoomQuestionText(size_t layers, std::string_view minimumText,
                             std::string_view maximumText, ZoomAction action) {
  // Stays empty for kNone, so the question says nothing about switching.
  std::string state;
  if (action == ZoomAction::kTurnOn) state = " (включён)";
  if (action == ZoomAction::kTurnOff) state = " (выключен)";
  return "Установить у " + Count(layers, EndsInOne(layers) ? "слоя" : "слоёв") +
         " диапазон масштабов от " + std::string(minimumText) + " до " + std::string(maximumText) +
         state + "?";
}

bool ConfirmRun(Prompter& prompter, const std::string& text) {
  // Only Yes starts the run; a box closed in some other way counts as a refusal.
  return prompter.Show(std::string(kRunQuestionTitle), text, Icon::kQuestion,
                       Buttons::kYesNoDefaultNo) == Answer::kYes;
}

std::optional<std::vector<std::string>> ConfirmedShiftPicker::Pick() {
  std::optional<std::vector<std::string>> paths = inner_.Pick();
  // A cancelled selection is tested first, so no question is asked and `paths` is not read while
  // empty. Cancelling and refusing return the same nullopt, and the caller cannot tell them apart.
  if (!paths || !ConfirmRun(prompter_, ShiftQuestionText(paths->size(), offsets_)))
    return std::nullopt;
  return paths;
}

}  // namespace planset
