#include "tools/shift.h"

#include <cmath>

#include "core/encoding.h"
#include "core/stop_request.h"
#include "core/numbers.h"
#include "core/text.h"
#include "tools/control_point.h"
#include "tools/header_test.h"
#include "tools/run_batch.h"
#include "tools/run_messages.h"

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

FileOutcome OutcomeOf(RewriteResult result) {
  switch (result) {
    case RewriteResult::kRewritten:
      return FileOutcome::kRewritten;
    case RewriteResult::kRefused:
      return FileOutcome::kRefused;
    case RewriteResult::kFailed:
      return FileOutcome::kFailed;
    case RewriteResult::kReplaceFailed:
      break;
  }
  return FileOutcome::kReplaceFailed;
}

PreparedRewrite PrepareShift(const std::string& path, ShiftOffsets offsets, int lockWaitMs) {
  ShiftTransform transform(offsets);
  return PrepareTabRewrite(path, transform, PrepareOptions{/*durable=*/false, lockWaitMs});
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
  RunOutcome out;
  const std::vector<std::string> files = TakeDistinct(paths, out);
  // One report a file: reserved at once, so that a run over thousands of
  // files does not hold the list twice while it grows.
  out.files.reserve(files.size());
  // A copy that cannot take its file's place at the batch's commit ends
  // the run like a read-only file found before it.
  RunBatch batch(out, [](FileReport& report, const Status& failure) {
    report.outcome = FileOutcome::kReplaceFailed;
    report.status = failure;
    return false;
  });
  auto end = [&](RunEnd how, size_t next) {
    MarkNotReached(files, next, out, batch.dropped());
    out.rewritten = RewrittenCount(out);
    out.end = how;
    return out;
  };
  auto replaceFailure = [&](size_t next) {
    ShowReplaceFailure(prompter);
    return end(RunEnd::kStopped, next);
  };

  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    if (StopRequested()) return batch.Commit() ? end(RunEnd::kInterrupted, i) : replaceFailure(i);
    PreparedRewrite r = PrepareShift(path, offsets, batch.lockWaitMs());
    if (r.outcome.status.code() == Status::Code::kBusy && !batch.empty()) {
      if (!batch.Commit()) return replaceFailure(i);
      r = PrepareShift(path, offsets, batch.lockWaitMs());
    }
    if (r.pending) {
      if (!batch.Add(path, std::move(r.pending))) return replaceFailure(i + 1);
      continue;
    }
    out.files.push_back({path, OutcomeOf(r.outcome.result), r.outcome.status, {}});
    if (r.outcome.result == RewriteResult::kReplaceFailed) {
      // The files before it take their places; it and the rest do not (a
      // commit that fails as well names its own file in its report).
      (void)batch.Commit();
      return replaceFailure(i + 1);
    }
    Answer a = prompter.Show(std::string(kErrorTitle), ContinueQuestionText(path), Icon::kError,
                             Buttons::kYesNo);
    if (a != Answer::kYes) {
      if (!batch.Commit()) return replaceFailure(i + 1);
      int done = RewrittenCount(out);
      if (done > 0) {
        ShowEndOfRun(prompter, done);
        out.summaryShown = true;
      }
      return end(RunEnd::kStopped, i + 1);
    }
  }
  if (!batch.Commit()) return replaceFailure(files.size());
  out.rewritten = RewrittenCount(out);
  ShowEndOfRun(prompter, out.rewritten);
  out.summaryShown = true;
  out.end = RunEnd::kCompleted;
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
