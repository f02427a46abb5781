#include "tools/reregister.h"

#include <algorithm>

#include "core/fs.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/textfile.h"
#include "tools/catalog_export.h"
#include "tools/run_messages.h"
#include "tools/tab_rewrite.h"

namespace planset {
namespace {

constexpr char kCr = '\r';

std::string InformationText() {
  return JoinLines({
      "1. Выбираем файлы привязки растров MapInfo.",
      "2. Выбираем текстовый файл с координатами точек ",
      "   привязки растров MapInfo в старой и в новой системах.",
      "Формат текстового файла должен быть следующим:",
      "В первом поле Название/номер точки без пробелов",
      "Затем X и Y в старой системе, затем X и Y в новой системе.",
      "Разделителями полей служат пробел/ы или символ табуляции.",
      "Задумывалась для того, чтобы перепривязать растры из,",
      " системы 42 года в местную (или наоборот).",
  }, "\r");
}

void ShowFormatError(Prompter& prompter) {
  prompter.Show(std::string(kErrorTitle),
                std::string("Не правильный формат каталога координат!") + kCr +
                    "Формат: №/Назв    X1    Y1    X2    Y2",
                Icon::kError, Buttons::kOk);
}

void ShowTempFailure(Prompter& prompter, const std::string& path) {
  prompter.Show("Ошибка записи на диск!", path + " - не удалось записать временный файл!",
                Icon::kError, Buttons::kOk);
}

void ShowCatalogUnreadable(Prompter& prompter, const std::string& path) {
  prompter.Show(std::string(kErrorTitle), path + " - не удалось прочитать каталог координат!",
                Icon::kError, Buttons::kOk);
}

void ShowCompletion(Prompter& prompter, int rewritten, int skipped) {
  prompter.Show("Сообщение о завершении!",
                "Перезаписано - " + IntText(rewritten) + " файлов," + kCr + "пропущено - " +
                    IntText(skipped) + " файлов.",
                Icon::kInformation, Buttons::kOk);
}

bool IsRasterTypeLine(std::string_view line7) {
  return line7.size() >= 7 && UpperEquals(line7.substr(line7.size() - 7), "RASTER\"");
}

// One try at rewriting `path` through `temp`. `tempProblem` tells that the
// temporary file could not be created or written, or not moved onto the
// file although the file may be replaced; another temporary path may work.
struct Attempt {
  ReregisterFileResult result;
  bool tempProblem = false;
  bool created = false;  // `temp` was created by this try
};

Attempt TryRewrite(const std::string& path, const std::string& temp, const CatalogIndex& catalog) {
  using Kind = ReregisterFileResult::Kind;
  Attempt a;
  auto fail = [&a](Kind kind, Status status, bool tempProblem) {
    a.result.kind = kind;
    a.result.status = std::move(status);
    a.tempProblem = tempProblem;
    return a;
  };
  LineReader reader;
  Status st = reader.Open(path);
  if (!st.ok()) return fail(Kind::kSkipped, st, false);
  if (temp == path) {
    return fail(Kind::kTempFailed, Status::InvalidInput("the temporary file would be the file itself"),
                true);
  }
  if (PathExists(temp) && IsReadOnly(temp)) {
    return fail(Kind::kTempFailed, Status::ReadOnly("\"" + temp + "\" is read-only"), true);
  }
  LineWriter writer;
  st = writer.Create(temp);
  if (!st.ok()) return fail(Kind::kTempFailed, st, true);
  a.created = true;

  ReaderSource source(reader);
  WriterSink sink(writer);
  ReregisterKind kind = ReregisterStream(source, sink, catalog);
  Status readStatus = reader.status();
  reader.Close();
  Status closed = writer.Close(kind == ReregisterKind::kRewritten);
  switch (kind) {
    case ReregisterKind::kRewritten:
      break;
    case ReregisterKind::kFormatError:
      return fail(Kind::kFormatError, Status::Format("catalog format error"), false);
    case ReregisterKind::kNotRaster:
      return fail(Kind::kSkipped, Status::Ok(), false);
    case ReregisterKind::kTooShort:
      return fail(Kind::kSkipped, Status::Format("\"" + path + "\" has fewer than seven lines"),
                  false);
    case ReregisterKind::kBadPointLine:
      return fail(Kind::kSkipped,
                  Status::Format("\"" + path + "\" holds a point line that cannot be taken apart"),
                  false);
    case ReregisterKind::kReadError:
      return fail(Kind::kSkipped, readStatus, false);
  }
  if (!closed.ok()) return fail(Kind::kTempFailed, closed, true);
  st = ReplaceFile(temp, path);
  if (st.code() == Status::Code::kReadOnly) return fail(Kind::kSkipped, st, false);
  if (!st.ok()) return fail(Kind::kTempFailed, st, true);
  a.result.kind = Kind::kRewritten;
  a.result.status = Status::Ok();
  return a;
}

}  // namespace

std::string CatalogTempPath(std::string_view catalogPath) {
  size_t dot = catalogPath.size() < 2 ? std::string_view::npos : catalogPath.find('.', 1);
  if (dot == std::string_view::npos) return "Tmp";
  return std::string(catalogPath.substr(0, dot + 1)) + "Tmp";
}

ReregisteredLine ReregisterLine(std::string_view line, const CatalogIndex& catalog) {
  ReregisteredLine out;
  out.text.assign(line);
  std::string_view t = Trim(line);
  if (t.find('(') != std::string_view::npos) {
    size_t comma = t.find(',');
    if (comma == std::string_view::npos) {
      out.kind = ReregisteredLine::Kind::kBadPointLine;
      return out;
    }
    std::string_view easting = Trim(comma >= 1 ? t.substr(1, comma - 1) : std::string_view());
    std::string_view rest = Trim(t.substr(comma + 1));
    size_t close = rest.find(')');
    if (close == std::string_view::npos) {
      out.kind = ReregisteredLine::Kind::kBadPointLine;
      return out;
    }
    std::string_view northing = Trim(rest.substr(0, close));
    CatalogMatch match = catalog.Find(ReadNumber(northing), ReadNumber(easting));
    if (match.kind == CatalogMatch::Kind::kFormatError) {
      out.kind = ReregisteredLine::Kind::kFormatError;
      return out;
    }
    if (match.kind == CatalogMatch::Kind::kFound) {
      size_t blank = t.find(' ');
      if (blank == std::string_view::npos) {
        out.kind = ReregisteredLine::Kind::kBadPointLine;
        return out;
      }
      std::string replaced = "  (";
      replaced += match.newY;
      replaced += ',';
      replaced += match.newX;
      replaced += ')';
      replaced += t.substr(blank);
      out.text = std::move(replaced);
    }
  }
  if (Trim(std::string_view(out.text).substr(0, 27)) == "CoordSys Earth Projection") {
    out.text = "CoordSys NonEarth Units \"m\"";
  }
  return out;
}

ReregisterKind ReregisterStream(LineSource& in, LineSink& out, const CatalogIndex& catalog) {
  std::vector<std::string> head(7);
  for (auto& line : head) {
    if (!in.Next(line)) return in.status().ok() ? ReregisterKind::kTooShort : ReregisterKind::kReadError;
  }
  if (!IsRasterTypeLine(head[6])) return ReregisterKind::kNotRaster;
  for (const auto& line : head) out.Put(line);
  std::string line;
  while (in.Next(line)) {
    ReregisteredLine r = ReregisterLine(line, catalog);
    switch (r.kind) {
      case ReregisteredLine::Kind::kOk:
        out.Put(r.text);
        continue;
      case ReregisteredLine::Kind::kBadPointLine:
        return ReregisterKind::kBadPointLine;
      case ReregisteredLine::Kind::kFormatError:
        return ReregisterKind::kFormatError;
    }
  }
  return in.status().ok() ? ReregisterKind::kRewritten : ReregisterKind::kReadError;
}

ReregisteredLines ReregisterTabLines(const std::vector<std::string>& lines,
                                     const CatalogIndex& catalog) {
  ReregisteredLines out;
  VectorSource source(lines);
  VectorSink sink(out.lines);
  out.kind = ReregisterStream(source, sink, catalog);
  return out;
}

ReregisterFileResult ReregisterFile(const std::string& path, const std::string& tempPath,
                                    const CatalogIndex& catalog) {
  std::string beside = TemporaryPathFor(path);
  if (!tempPath.empty()) {
    Attempt first = TryRewrite(path, tempPath, catalog);
    if (!first.tempProblem || beside == tempPath) return first.result;
    // The run's temporary file cannot serve this file: write the copy beside it.
    if (first.created) RemoveFile(tempPath);
  }
  Attempt second = TryRewrite(path, beside, catalog);
  if (second.tempProblem && second.created) RemoveFile(beside);
  return second.result;
}

RunOutcome ReregisterFiles(const std::vector<std::string>& registrationPaths,
                           const std::string& catalogPath, ToolFlags& flags, Prompter& prompter) {
  RunOutcome out;
  // The run's temporary path may not be the catalog or one of the files
  // (both would be overwritten); then every file is written beside itself.
  std::string tempPath = CatalogTempPath(catalogPath);
  if (tempPath == catalogPath || std::find(registrationPaths.begin(), registrationPaths.end(),
                                           tempPath) != registrationPaths.end()) {
    tempPath.clear();
  }
  Result<CatalogIndex> catalog = CatalogIndex::FromFile(catalogPath);
  if (!catalog.ok()) {
    ShowCatalogUnreadable(prompter, catalogPath);
    flags.Flag1 = true;
    out.end = RunEnd::kStopped;
    return out;
  }
  // One report a file: reserved at once, so that a run over thousands of
  // files does not hold the list twice while it grows.
  out.files.reserve(registrationPaths.size());
  for (size_t i = 0; i < registrationPaths.size(); ++i) {
    const std::string& path = registrationPaths[i];
    ReregisterFileResult r = ReregisterFile(path, tempPath, catalog.value());
    bool stop = false;
    switch (r.kind) {
      case ReregisterFileResult::Kind::kRewritten:
        ++out.rewritten;
        out.files.push_back({path, FileOutcome::kRewritten, r.status});
        break;
      case ReregisterFileResult::Kind::kSkipped:
        ++out.skipped;
        out.files.push_back({path, FileOutcome::kSkipped, r.status});
        break;
      case ReregisterFileResult::Kind::kFormatError:
        out.files.push_back({path, FileOutcome::kCatalogError, r.status});
        ShowFormatError(prompter);
        stop = true;
        break;
      case ReregisterFileResult::Kind::kTempFailed:
        out.files.push_back({path, FileOutcome::kFailed, r.status});
        ShowTempFailure(prompter, path);
        stop = true;
        break;
    }
    if (stop) {
      flags.Flag1 = true;
      if (i + 1 < registrationPaths.size()) {
        out.end = RunEnd::kStopped;
        return out;
      }
    }
  }
  ShowCompletion(prompter, out.rewritten, out.skipped);
  out.summaryShown = true;
  flags.Flag2 = true;
  out.end = RunEnd::kCompleted;
  return out;
}

RunOutcome ReregisterFromCatalog(ToolFlags& flags, Prompter& prompter, FileDialog& dialog) {
  flags.Flag1 = false;
  if (!flags.Flag2) {
    prompter.Show(std::string(kInformationTitle), InformationText(), Icon::kInformation,
                  Buttons::kOk);
  }
  std::vector<std::string> paths = dialog.Open(std::string(kReregisterOpenTitle), std::string(kTabFilter), true);
  if (paths.empty()) return RunOutcome{};
  std::vector<std::string> catalog = dialog.Open(std::string(kReregisterCatalogTitle), std::string(kTextFilter), false);
  if (catalog.empty()) return RunOutcome{};
  return ReregisterFiles(paths, catalog.front(), flags, prompter);
}

}  // namespace planset
