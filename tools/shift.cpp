#include "tools/shift.h"

#include <cmath>
#include <memory>

#include "core/encoding.h"
#include "core/numbers.h"
#include "core/text.h"
#include "tabfile/control_point.h"
#include "tabfile/header_test.h"
#include "tools/run_messages.h"
#include "tools/tab_run.h"

namespace planset {
namespace {

constexpr char kCr = '\r';

std::string InstructionsText() {
  return JoinLines({"  Установите  в полях \"X=\" и \"Y=\"  значения, на которые",
                    "необходимо изменить все координаты. Положительные",
                    "значения   будут   увеличивать  предыдущие   значения,",
                    "отрицательные - уменьшать,значение \"0\" - без изменений.",
                    "Поля \"Dx=\" и \"Dy=\" роли не играют и могут быть любыми.",
                    "",
                    "           Для ввода с клавиатуры установите режим",
                    " \"ВВОД ПОЛЬЗОВАТЕЛЕМ\" - кнопка \"Размер 50х50\"."},
                   "\r");
}

std::string NoOffsetText() {
  return std::string("Не введено ни одного смещения") + kCr + "     в полях \"X=\" или \"Y=\".";
}

std::string ContinueQuestionText(std::string_view path) {
  return UnrecognisedFileText(path) + kCr + kCr + "                     Продолжить?";
}

}  // namespace

ShiftOffsets ShiftOffsetsFrom(std::string_view xText, std::string_view yText) {
  return ShiftOffsets{ReadNumber(xText), ReadNumber(yText)};
}

bool ShiftTransform::TakeHeader(std::vector<std::string>& header) {
  header[6] = UpperCp1251(Trim(header[6]));
  return RasterHeaderTest(header, HeaderForm::kSevenLines);
}

BodyStep ShiftTransform::TakeLine(std::string_view line, std::string& out) {
  ControlPointSplit split = SplitControlPoint(line);
  switch (split.kind) {
    case ControlPointSplit::Kind::kNotControlPoint:
      return BodyStep::kWriteUnchanged;
    case ControlPointSplit::Kind::kUnsplittable:
      return BodyStep::kFail;
    case ControlPointSplit::Kind::kSplit:
      break;
  }
  // A coordinate that is no number, or one beyond what a double holds,
  // would come out as the offset alone: the file is left as it is.
  if (!split.point.numbers) {
    reason_ = "a control point's coordinate is not a number or is beyond the range of a number";
    return BodyStep::kFail;
  }
  double groundX = split.point.groundX + offsets_.dY;
  double groundY = split.point.groundY + offsets_.dX;
  // A sum beyond the range of a number (1E+308 shifted by 1E+308) has no
  // text that reads back: the file is left as it is.
  if (!std::isfinite(groundX) || !std::isfinite(groundY)) {
    reason_ = "a shifted coordinate is beyond the range of a number";
    return BodyStep::kFail;
  }
  out = JoinControlPoint(groundX, groundY, split.point.rest);
  return BodyStep::kWrite;
}

TransformedLines ShiftTabLines(const std::vector<std::string>& lines, ShiftOffsets offsets) {
  ShiftTransform transform(offsets);
  return TransformTabLines(lines, transform);
}

RunOutcome ShiftFiles(const std::vector<std::string>& paths, ShiftOffsets offsets,
                      Prompter& prompter) {
  TabRun run;
  run.transform = [offsets] { return std::make_unique<ShiftTransform>(offsets); };
  // A read-only file ends the run; a refused or unreadable one asks whether
  // to go on.
  run.onUnbatched = [&prompter](const std::string& path, const RewriteOutcome& r) {
    if (r.result == RewriteResult::kReplaceFailed) return FileVerdict::kReplaceFailure;
    Answer a = prompter.Show(std::string(kErrorTitle), ContinueQuestionText(path), Icon::kError,
                             Buttons::kYesNo);
    return a == Answer::kYes ? FileVerdict::kGoOn : FileVerdict::kStop;
  };
  TabRunResult result = RunTabRewrites(paths, run, prompter);
  RunOutcome& out = result.out;
  // The end-of-run message after the last file, and after a No when files
  // were rewritten before it.
  const bool completed = out.end == RunEnd::kCompleted;
  const bool answeredNo = out.end == RunEnd::kStopped && !result.replaceFailure;
  if (completed || (answeredNo && out.rewritten > 0)) {
    ShowEndOfRun(prompter, out.rewritten);
    out.summaryShown = true;
  }
  return out;
}

RunOutcome ShiftRasters(ToolFlags& flags, std::string_view xText, std::string_view yText,
                        Prompter& prompter, RegistrationFilePicker& picker) {
  if (!flags.shiftHintShown) {
    prompter.Show(std::string(kInformationTitle), InstructionsText(), Icon::kInformation,
                  Buttons::kOk);
    flags.shiftHintShown = true;
    return RunOutcome{};
  }
  return ShiftPickedFiles(xText, yText, prompter, picker);
}

RunOutcome ShiftPickedFiles(std::string_view xText, std::string_view yText, Prompter& prompter,
                            RegistrationFilePicker& picker) {
  ShiftOffsets offsets = ShiftOffsetsFrom(xText, yText);
  if (offsets.dX == 0 && offsets.dY == 0) {
    prompter.Show(std::string(kErrorTitle), NoOffsetText(), Icon::kError, Buttons::kOk);
    return RunOutcome{};
  }
  auto paths = picker.Pick();
  if (!paths) return RunOutcome{};
  return ShiftFiles(*paths, offsets, prompter);
}

}  // namespace planset
