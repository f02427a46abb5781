#include "forms/settings_file.h"

#include <vector>

#include "core/encoding.h"
#include "core/fs.h"
#include "core/numbers.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/textfile.h"
#include "registration/sheet_grid.h"
#include "tabfile/tool_file.h"

namespace planset {
namespace {

constexpr char kScaleKey[] = "Scale   =";
constexpr char kDpiKey[] = "Dpi     =";

struct Stored {
  std::string scaleText, dpiText, x, y;
};

// Of lines 1 and 2 only the characters from the 10th on count.
std::string ValuePart(const std::string& line) {
  return line.size() > 9 ? std::string(Trim(std::string_view(line).substr(9))) : std::string();
}

Stored Parse(const std::vector<std::string>& lines) {
  return {ValuePart(lines[0]), ValuePart(lines[1]), NumberText(ReadNumber(lines[2])),
          NumberText(ReadNumber(lines[3]))};
}

// The box texts are UTF-8; in practice digits, which are the same bytes.
std::string FileText(const std::string& utf8) {
  auto r = Utf8ToCp1251(utf8);
  return r.ok() ? r.value() : utf8;
}

std::vector<std::string> FileLines(const std::string& scaleText, const std::string& dpiText,
                                   const std::string& x, const std::string& y) {
  return {kScaleKey + scaleText, kDpiKey + dpiText, FileText(x), FileText(y)};
}

}  // namespace

std::string DirProgFor(const std::string& workingDirectory) {
  return JoinPath(workingDirectory, "planset.cfg");
}

LoadOutcome LoadSettings(FileSystem& fs, SheetSettings& settings, const std::string& dirProg,
                         const std::string& formatted375, Prompter& prompter) {
  if (formatted375.find(',') != std::string::npos) {
    prompter.Show("Измените установки!",
                  "В РЕГИОНАЛЬНЫХ настройках WINDOWS разделителем целой\r\n"
                  "и дробной  части  чисел установлена запятая.    Измените на\r\n" +
                      std::string(30, ' ') + "десятичную точку!",
                  Icon::kError, Buttons::kOk);
    return LoadOutcome::kEndProgram;
  }
  settings.SetLoading(true);

  Stored stored;
  auto lines = ReadLines(fs, dirProg);
  if (lines.ok() && lines.value().size() >= 4) {
    stored = Parse(lines.value());
  } else {
    // Recovery: recreate the file with the defaults and the corner the window
    // holds, then read it back. When it cannot be created, the same values
    // are used without it.
    std::vector<std::string> defaults = FileLines("2000", "300", settings.X(), settings.Y());
    // A failure shows as the read-back failing: the defaults serve then.
    (void)WriteSettingsLines(fs, dirProg, defaults);
    auto again = ReadLines(fs, dirProg);
    stored = Parse(again.ok() && again.value().size() >= 4 ? again.value() : defaults);
  }
  settings.SetScaleText(stored.scaleText);
  settings.SetDpiText(stored.dpiText);
  settings.SetX(stored.x);
  settings.SetY(stored.y);

  const std::string& dpi = stored.dpiText;
  int dpiValue = 0;
  for (const SheetResolution& r : kSheetResolutions) {
    if (dpi == r.text) dpiValue = r.dpi;
  }
  if (dpiValue != 0) {
    settings.SetSheetPixels(SheetPixelsFor(dpiValue));
    settings.ChooseResolutionOption(dpiValue);
  } else {
    // An unknown stored resolution leaves the design choice, 600 dpi, shown;
    // its pixels are used, so that no sheet is counted with 0 pixels.
    settings.SetSheetPixels(SheetPixelsFor(settings.chosenResolution()));
  }

  const std::string& scale = stored.scaleText;
  if (scale == "500" || scale == "1000" || scale == "5000") {
    settings.ChooseScaleOption(scale == "500" ? 500 : scale == "1000" ? 1000 : 5000);
  } else {
    // "2000" is the chosen option already. An unknown stored scale gets the
    // same 1:2 000 geometry (its text is kept and written back unchanged), so
    // that no pixel count divides by a sheet of 0 metres.
    settings.ApplyStoredTwoThousand();
  }

  settings.SetLoading(false);
  settings.SetSizeTooltip("Снять ограничения. ");
  return LoadOutcome::kReady;
}

Status SaveSettings(FileSystem& fs, const SheetSettings& settings, const std::string& dirProg) {
  return WriteSettingsLines(
      fs, dirProg, FileLines(settings.scaleText(), settings.dpiText(), settings.X(), settings.Y()));
}

void SaveSettingsOrReport(FileSystem& fs, const SheetSettings& settings, const std::string& dirProg,
                          Prompter& prompter) {
  Status st = SaveSettings(fs, settings, dirProg);
  if (st.ok()) return;
  prompter.Show("Ошибка записи на диск!",
                "Невозможно сохранить настройки в файл " + dirProg +
                    "\rМасштаб, разрешение и координаты этого сеанса не сохранены.",
                Icon::kError, Buttons::kOk);
}

}  // namespace planset
