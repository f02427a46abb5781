// The check's report as text: Russian lines for the operator, and JSON.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "archive/archive_check.h"
#include "core/numbers.h"

namespace planset::archive {
namespace {

// A figure computed from coordinates of magnitude `magnitude`, as a person
// reads it: rounded to the twelfth significant digit of the coordinates
// (what a double's sums and differences of them still hold), so that a
// difference of 6000000.1 and 6000000 reads 0.1.
std::string Readable(double v, double magnitude) {
  // The larger magnitude sets the rounding, so a v that exceeds the magnitude passed in is still
  // kept to twelve significant digits of its own.
  magnitude = std::max(std::abs(v), std::abs(magnitude));
  // Zero has no logarithm and a non-finite v has no digits to round, so both go to NumberText as
  // they are.
  if (magnitude == 0 || !std::isfinite(v)) return NumberText(v);
  // For a magnitude of 6000000.1 the logarithm's floor is 6, so the step is 10^-5. A difference
  // held as 0.0999999996 is 9999.99996 steps, rounds to 10000 of them and reads 0.1.
  const double step = std::pow(10.0, std::floor(std::log10(magnitude)) - 11);
  double r = std::round(v / step) * step;
  if (r == 0) r = 0;  // no "-0"
  return NumberText(r);
}

// Each coordinate is its own magnitude here, so X and Y are rounded independently of each other.
std::string Corner(double x, double y) { return "X=" + Readable(x, x) + " Y=" + Readable(y, y); }

// The extents of a sheet, rounded as its corner is.
std::string Extent(double v, double corner) { return Readable(v, std::abs(corner) + std::abs(v)); }

// One figure, at most one digit after the point: pixels.
std::string Pixels(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  std::string t = buf;
  // Only a closing ".0" is cut: 2.04 prints as "2.0" and gives "2", while 2.5 stays "2.5". The
  // size test comes first because size() - 2 would wrap round on a shorter text.
  if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
  return t;
}

// At most two digits after the point, without trailing zeros: 12.5 prints as "12.50" and gives
// "12.5".
std::string Area(double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", a);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The point ends the stripping above, so zeros of the whole part survive: "100.00" becomes
  // "100." and then "100", and 0.004 gives "0".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string Scale(int side) { return "1:" + std::to_string(ScaleOfSide(side)); }

void JsonString(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    // Where char is signed, the bytes of a Cyrillic letter are negative; without this conversion
    // they would pass the test for control characters below.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a new kind that
// lacks its label here or its sentence in ProblemText.
std::string ProblemLabel(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kMissingRaster:
      return "нет растра";
    case ProblemKind::kRasterCase:
      return "растр в другом регистре";
    case ProblemKind::kNoRegistration:
      return "растр без файла регистрации";
    case ProblemKind::kDuplicateCorner:
      return "одинаковый угол";
    case ProblemKind::kOverlap:
      return "перекрытие";
    case ProblemKind::kOffGrid:
      return "угол не на сетке";
    case ProblemKind::kNonStandardExtent:
      return "нестандартный размер";
    case ProblemKind::kGap:
      return "пропуск";
    case ProblemKind::kRefused:
      return "не файл регистрации растра";
    case ProblemKind::kUnreadable:
      return "не читается";
    case ProblemKind::kRasterSize:
      return "размер растра";
    case ProblemKind::kNoAffine:
      return "точки не ложатся на аффинное преобразование";
    case ProblemKind::kNotMetres:
      return "не метры: сетка не проверяется";
    case ProblemKind::kToolsRefuse:
      return "инструменты не изменят";
  }
  return "";
}

// p.sheets holds indexes into r.sheets, so `p` must belong to this `r`. The kinds that call tab(0)
// or sheet() need at least one index, and an overlap needs two; nothing here checks that. Refused,
// unreadable and unregistered files are named by p.path instead, with no sheet looked up.
std::string ProblemText(const ArchiveReport& r, const Problem& p) {
  auto tab = [&](size_t k) -> const std::string& { return r.sheets[p.sheets[k]].tabPath; };
  auto sheet = [&]() -> const SheetFile& { return r.sheets[p.sheets[0]]; };
  switch (p.kind) {
    case ProblemKind::kMissingRaster:
      return "Нет растра: " + tab(0) + " называет \"" + sheet().rasterName + "\", такого файла нет";
    case ProblemKind::kRasterCase:
      // For this kind p.detail is the raster's name as found on disk; for the refused, unreadable
      // and tools-refuse kinds it is the reason, shown in brackets.
      return "Растр отличается регистром букв: " + tab(0) + " называет \"" + sheet().rasterName +
             "\", на диске \"" + p.detail +
             "\" (на файловой системе с учётом регистра растр не найдётся)";
    case ProblemKind::kNoRegistration:
      return "Растр без файла регистрации: " + p.path;
    case ProblemKind::kDuplicateCorner: {
      std::string s = "Одинаковый левый нижний угол " + Corner(p.x, p.y) + ":";
      // One problem lists however many sheets share the corner; the first follows a space, the
      // later ones a comma.
      for (size_t k = 0; k < p.sheets.size(); ++k) s += (k ? ", " : " ") + tab(k);
      return s;
    }
    case ProblemKind::kOverlap:
      return "Перекрытие " + Area(p.area) + " кв.м: " + tab(0) + " и " + tab(1);
    case ProblemKind::kOffGrid:
      return "Угол не на сетке " + std::to_string(p.side) + " м (масштаб " + Scale(p.side) +
             "): " + tab(0) + ", " + Corner(p.x, p.y);
    case ProblemKind::kNonStandardExtent:
      return "Размер не стандартного планшета: " + tab(0) +
             ", Dx=" + Extent(sheet().dx, sheet().cornerX) +
             " Dy=" + Extent(sheet().dy, sheet().cornerY);
    case ProblemKind::kGap:
      return "Пропуск: нет планшета " + Scale(p.side) + " с левым нижним углом " + Corner(p.x, p.y);
    case ProblemKind::kRefused:
      return "Не файл регистрации растра: " + p.path + " (" + p.detail + ")";
    case ProblemKind::kUnreadable:
      return "Файл регистрации не прочитан: " + p.path + " (" + p.detail + ")";
    case ProblemKind::kRasterSize:
      // The raster's own size comes from the problem, the size it is compared with from the sheet.
      return "Размер растра не совпадает с регистрацией: " + tab(0) + ", растр " +
             std::to_string(p.rasterSize.width) + "x" + std::to_string(p.rasterSize.height) +
             ", в регистрации " + NumberText(sheet().pointsWidth) + "x" +
             NumberText(sheet().pointsHeight);
    case ProblemKind::kNoAffine: {
      const SheetFile& s = sheet();
      std::string where;
      // residualPoint is an index into pointLines. When it lies past the end, the sentence is
      // written without the line number.
      if (s.residualPoint < s.pointLines.size())
        where = " (строка " + std::to_string(s.pointLines[s.residualPoint]) + ")";
      return "Точки привязки не ложатся на аффинное преобразование: " + tab(0) +
             ", наибольшее отклонение " + Pixels(s.residual) + " пикс" + where +
             "; контур по методу наименьших квадратов";
    }
    case ProblemKind::kNotMetres:
      return "Не метры: сетка не проверяется: " + tab(0) + " (Units \"" + sheet().units + "\")";
    case ProblemKind::kToolsRefuse:
      return "Инструменты не изменят: " + tab(0) + " (" + p.detail + ")";
  }
  return "";
}

// One line for each problem, in the report's order, then the summary, which is there even when no
// problem was found; hence the extra place reserved.
std::vector<std::string> ProblemLines(const ArchiveReport& r) {
  std::vector<std::string> lines;
  lines.reserve(r.problems.size() + 1);
  for (const Problem& p : r.problems) lines.push_back(ProblemText(r, p));
  lines.push_back(SummaryLine(r));
  return lines;
}

std::string SummaryLine(const ArchiveReport& r) {
  return "Файлов регистрации: " + std::to_string(r.registrationFiles) +
         ", планшетов: " + std::to_string(r.sheets.size()) +
         ", замечаний: " + std::to_string(r.problems.size()) + ".";
}

// The JSON is put together by hand: numbers and keys are appended directly, while text taken from
// the report must go through JsonString to be escaped. Each problem has "kind", "files" and
// "text"; the fields between depend on its kind, so a new kind with data of its own needs its
// branch here.
std::string ReportJson(const ArchiveReport& r) {
  std::string out = "{\"registration_files\":" + std::to_string(r.registrationFiles) +
                    ",\"sheets\":" + std::to_string(r.sheets.size()) +
                    ",\"rasters\":" + std::to_string(r.rasterFiles) +
                    ",\"raster_sizes_read\":" + (r.rasterSizesRead ? "true" : "false") +
                    ",\"problems\":[";
  for (size_t k = 0; k < r.problems.size(); ++k) {
    const Problem& p = r.problems[k];
    // Each problem starts on a line of its own, and the comma goes before every one but the first,
    // so none trails.
    out += k ? ",\n{" : "\n{";
    out += "\"kind\":";
    JsonString(out, ProblemCode(p.kind));
    out += ",\"files\":[";
    for (size_t i = 0; i < p.sheets.size(); ++i) {
      if (i) out += ',';
      JsonString(out, r.sheets[p.sheets[i]].tabPath);
    }
    // "files" joins the sheets' registration files and the problem's own path in one array. The
    // comma is needed only when a sheet was written before: with no sheets the array is just the
    // path.
    if (!p.path.empty()) {
      if (!p.sheets.empty()) out += ',';
      JsonString(out, p.path);
    }
    out += ']';
    // This branch and the others that read p.sheets[0] rely on these kinds carrying a sheet, as
    // ProblemText does.
    if (p.kind == ProblemKind::kMissingRaster || p.kind == ProblemKind::kRasterCase) {
      out += ",\"raster\":";
      JsonString(out, r.sheets[p.sheets[0]].rasterName);
    }
    if (p.kind == ProblemKind::kRasterCase) {
      out += ",\"on_disk\":";
      JsonString(out, p.detail);
    }
    if (p.kind == ProblemKind::kRefused || p.kind == ProblemKind::kUnreadable) {
      out += ",\"reason\":";
      JsonString(out, p.detail);
    }
    if (p.kind == ProblemKind::kToolsRefuse) {
      out += ",\"reason\":";
      JsonString(out, p.detail);
    }
    // The residual is kept on the sheet, not on the problem, and is rounded to one digit as in the
    // sentence.
    if (p.kind == ProblemKind::kNoAffine)
      out += ",\"residual_px\":" + Pixels(r.sheets[p.sheets[0]].residual);
    if (p.kind == ProblemKind::kNotMetres) {
      out += ",\"units\":";
      JsonString(out, r.sheets[p.sheets[0]].units);
    }
    // The area goes out through NumberText, without the cut to two digits that Area makes for the
    // sentence.
    if (p.kind == ProblemKind::kOverlap) out += ",\"area\":" + NumberText(p.area);
    // A duplicate corner has a position but no grid side, so the side and scale come in a separate
    // branch for the other two kinds.
    if (p.kind == ProblemKind::kDuplicateCorner || p.kind == ProblemKind::kOffGrid ||
        p.kind == ProblemKind::kGap) {
      // Readable's text is appended without quotes, so it stands in the JSON as a number, rounded
      // as in the sentence.
      out += ",\"x\":" + Readable(p.x, p.x) + ",\"y\":" + Readable(p.y, p.y);
    }
    if (p.kind == ProblemKind::kOffGrid || p.kind == ProblemKind::kGap) {
      out += ",\"side\":" + std::to_string(p.side) +
             ",\"scale\":" + std::to_string(ScaleOfSide(p.side));
    }
    if (p.kind == ProblemKind::kNonStandardExtent) {
      const SheetFile& s = r.sheets[p.sheets[0]];
      out += ",\"dx\":" + Extent(s.dx, s.cornerX) + ",\"dy\":" + Extent(s.dy, s.cornerY);
    }
    if (p.kind == ProblemKind::kRasterSize) {
      out += ",\"raster_width\":" + std::to_string(p.rasterSize.width) +
             ",\"raster_height\":" + std::to_string(p.rasterSize.height);
    }
    out += ",\"text\":";
    // The operator's own sentence, so the JSON and the text lines say the same of a problem.
    JsonString(out, ProblemText(r, p));
    out += '}';
  }
  // With no problems the array holds only this line break, which is still valid JSON.
  out += "\n]}\n";
  return out;
}

}  // namespace planset::archive
