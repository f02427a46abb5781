/*
 * Prepares the yes/no questions that come before a registration and moves the sheet corner after
 * it. FindEarlierRegistration supplies the `earlier` part of the input, QuestionsBeforePress turns
 * the input into question records without showing them, and AnsweredYes puts them to the operator.
 * After the press, StepsToTheNextSheet tells the caller whether to call StepToTheNextSheet.
 */
#include "forms/press_questions.h"

#include <algorithm>
#include <ctime>

#include "core/file/file.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/textfile.h"
#include "forms/coordinate_entry.h"
#include "registration/size_check.h"
#include "tabfile/control_point.h"

namespace planset::raster {
namespace {

std::string Name(const std::string& path) { return std::string(FileNamePart(path)); }

}  // namespace

std::optional<EarlierRegistration> FindEarlierRegistration(FileSystem& files,
                                                           const RegistrationSession& session,
                                                           const std::string& tabPath) {
  for (const ProcessedRaster& p : session.processed()) {
    // An exact text comparison, so tabPath has to be spelled as the session recorded it.
    if (p.tabPath == tabPath) return std::nullopt;
  }
  Result<FileInfo> info = files.Stat(tabPath);
  if (!info.ok() || info.value().kind != FileKind::kRegular) return std::nullopt;
  EarlierRegistration earlier;
  earlier.modified = info.value().modified;
  LineReader reader;
  // A file that exists but cannot be opened is still reported, with its time and without a corner.
  if (reader.Open(files, tabPath).ok()) {
    std::string line;
    while (reader.Next(line)) {
      const ControlPointSplit split = SplitControlPoint(line);
      if (split.kind != ControlPointSplit::Kind::kSplit) continue;
      // MapInfo's pair is (easting, northing).
      const double y = split.point.groundX, x = split.point.groundY;
      // Each axis has its own minimum, so the corner need not be one of the points: northing 100,
      // easting 500 and northing 200, easting 300 give X=100, Y=300.
      earlier.cornerX = earlier.cornerX ? std::min(*earlier.cornerX, x) : x;
      earlier.cornerY = earlier.cornerY ? std::min(*earlier.cornerY, y) : y;
    }
  }
  return earlier;
}

std::vector<PressQuestion> QuestionsBeforePress(const PressCheckInput& in,
                                                const SheetSettings& settings) {
  std::vector<PressQuestion> out;
  if (in.sizeCheck && in.info != nullptr) {
    // A failed reading has no value to compare, so the question offers the sheet's own pixel
    // counts instead of a size check.
    if (!in.info->ok()) {
      const RasterSize sheet = SheetPixelCounts(settings);
      out.push_back({"Размер растра!",
                     "Размер растра " + Name(in.raster) + " неизвестен (" +
                         ReadFailureLineText(in.info->status()) +
                         ").\r\nРегистрировать с размером планшета " + IntText(sheet.width) +
                         " × " + IntText(sheet.height) + " пикс.? (Да/Нет->Не регистрировать)",
                     Icon::kQuestion, Buttons::kYesNo});
    } else {
      const SizeCheck check = CheckRasterSize(in.info->value().size, settings);
      if (check.departs) {
        out.push_back({"Размер растра!",
                       "Растр " + Name(in.raster) +
                           " отличается от планшета больше чем на 0,5 %:\r\n" +
                           SizeLineText(check) + ".\r\nРегистрировать? (Да/Нет->Не регистрировать)",
                       Icon::kQuestion, Buttons::kYesNo});
      }
    }
  }
  if (in.askEarlier && in.earlier) {
    std::string what = LocalTimeText(in.earlier->modified);
    if (in.earlier->cornerX && in.earlier->cornerY) {
      what +=
          ", угол X=" + NumberText(*in.earlier->cornerX) + " Y=" + NumberText(*in.earlier->cornerY);
    }
    out.push_back(
        {"Файл регистрации уже есть!",
         "Файл регистрации уже есть (" + what + "): заменить?\r\n" + TabPathFor(in.raster),
         Icon::kQuestion, Buttons::kYesNo});
  }
  return out;
}

bool AnsweredYes(const std::vector<PressQuestion>& questions, Prompter& prompter) {
  for (const PressQuestion& q : questions) {
    // Any answer other than Yes ends the asking at once, and the remaining questions are not
    // shown.
    if (prompter.Show(q.title, q.text, q.icon, q.buttons) != Answer::kYes) return false;
  }
  return true;
}

std::string LocalTimeText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
#ifdef _WIN32
  // The Windows function takes the result first, the POSIX one the time first; both fill the local
  // struct instead of a shared static one.
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  // The format yields 16 characters for a four-digit year, such as "24.12.2026 15:07", plus the
  // terminator.
  char text[32];
  std::strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
  return text;
}

bool StepsToTheNextSheet(PressOutcome outcome, bool nextRaster) {
  return nextRaster && (outcome == PressOutcome::kWritten || outcome == PressOutcome::kSkipped);
}

// The step is read from the settings at each call, so a changed Dx or Dy takes effect at the next
// move. The other axis keeps its value.
void StepToTheNextSheet(SheetSettings& settings, NextSheetAxis axis) {
  if (axis == NextSheetAxis::kX) {
    settings.SetX(CornerStepUp(settings.X(), ReadNumber(settings.Dx())));
  } else {
    settings.SetY(CornerStepUp(settings.Y(), ReadNumber(settings.Dy())));
  }
}

}  // namespace planset::raster
