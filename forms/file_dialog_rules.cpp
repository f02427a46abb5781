#include "forms/file_dialog_rules.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "core/file/file.h"
#include "tabfile/raster_types.h"

namespace planset {

namespace {

// Reads the code point at `pos` and moves `pos` past it. A byte that does not
// start a well-formed sequence is returned as a value above the Unicode range
// (so it equals only itself) and consumes one byte.
char32_t NextCodePoint(std::string_view s, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  size_t len = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
  }
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0x110000 + b0;
  }
  for (size_t i = 1; i < len; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0x110000 + b0;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  pos += len;
  return cp;
}

// Lower case for the letters a file name of this office may hold: Latin and
// Cyrillic (Ё and the other letters of U+0400..U+040F included).
char32_t Fold(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares the digit runs starting at `ia` and `ib` by value and moves both
// past their runs. Returns <0, 0 or >0.
int CompareDigitRuns(std::string_view a, size_t& ia, std::string_view b, size_t& ib) {
  while (ia < a.size() && a[ia] == '0' && ia + 1 < a.size() && IsDigit(a[ia + 1])) ++ia;
  while (ib < b.size() && b[ib] == '0' && ib + 1 < b.size() && IsDigit(b[ib + 1])) ++ib;
  size_t ea = ia, eb = ib;
  while (ea < a.size() && IsDigit(a[ea])) ++ea;
  while (eb < b.size() && IsDigit(b[eb])) ++eb;
  int result = 0;
  if (ea - ia != eb - ib) {
    result = ea - ia < eb - ib ? -1 : 1;
  } else {
    int c = a.substr(ia, ea - ia).compare(b.substr(ib, eb - ib));
    result = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  ia = ea;
  ib = eb;
  return result;
}

}  // namespace

std::vector<std::string> PatternsForMode(DialogMode mode) {
  switch (mode) {
    case DialogMode::kRasters:
    {
      std::vector<std::string> patterns(kRasterKindCount);
      for (const RasterKind& k : kRasterKinds) {
        patterns[k.dialogOrder] = "*." + std::string(k.extension);
      }
      return patterns;
    }
    case DialogMode::kWorkspace:
      return {"*.wor"};
    case DialogMode::kRegistrationFiles:
      return {"*.tab"};
    default:
      return {};
  }
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return false;
  size_t n = 0, p = 0;
  // Where the last "*" was seen in the pattern and how much of the name it
  // has swallowed so far; npos while there was none.
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
      continue;
    }
    if (p < pattern.size()) {
      size_t np = p, nn = n;
      char32_t pc = NextCodePoint(pattern, np);
      char32_t nc = NextCodePoint(name, nn);
      if (pc == U'?' || Fold(pc) == Fold(nc)) {
        p = np;
        n = nn;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    NextCodePoint(name, starN);  // the "*" takes one more character
    n = starN;
    p = starP;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool FileListBefore(std::string_view a, std::string_view b) {
  size_t ia = 0, ib = 0;
  while (ia < a.size() && ib < b.size()) {
    if (IsDigit(a[ia]) && IsDigit(b[ib])) {
      int c = CompareDigitRuns(a, ia, b, ib);
      if (c != 0) return c < 0;
      continue;
    }
    char32_t ca = Fold(NextCodePoint(a, ia));
    char32_t cb = Fold(NextCodePoint(b, ib));
    if (ca != cb) return ca < cb;
  }
  bool aDone = ia >= a.size(), bDone = ib >= b.size();
  if (aDone != bDone) return aDone;
  return a < b;
}

DirectoryListing ListDirectory(std::string_view directory, FileSystem& fs) {
  DirectoryListing out;
  auto listed = fs.List(std::string(directory));
  if (!listed.ok()) return out;
  out.listed = true;
  for (auto& entry : listed.value()) {
    if (entry.name.empty() || entry.name.front() == '.') continue;
    if (entry.kind == FileKind::kRegular) {
      out.files.push_back(std::move(entry.name));
    } else if (entry.kind == FileKind::kDirectory) {
      out.directories.push_back(std::move(entry.name));
    }
  }
  std::sort(out.directories.begin(), out.directories.end(),
            [](const std::string& a, const std::string& b) { return FileListBefore(a, b); });
  return out;
}

std::vector<std::string> DirectoryFileNames(std::string_view directory, FileSystem& fs) {
  return ListDirectory(directory, fs).files;
}

std::vector<std::string> ListedNames(std::vector<std::string> names, std::string_view pattern) {
  std::erase_if(names, [&](const std::string& n) { return !MatchesPattern(n, pattern); });
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return FileListBefore(a, b); });
  return names;
}

std::string PathLabelText(std::string_view directory, std::string_view focusedName,
                          char separator) {
  std::string label(directory);
  if (label.empty() || label.back() != separator) label.push_back(separator);
  label.append(focusedName);
  return label;
}

std::optional<DialogMessage> OkRefusal(const FileSelection& selection) {
  if (selection.FileYes) return std::nullopt;
  return DialogMessage{"Сообщение об ошибке!", "Нет выбранных файлов!", Icon::kError, Buttons::kOk};
}

DialogMessage DriveNotReadyMessage() {
  return {"Ошибка доступа к диску!", "Устройство не готово!", Icon::kExclamation, Buttons::kOk};
}

DialogMessage PathNotFoundMessage(std::string_view path) {
  return {"Сообщение об ошибке!", "Путь не найден:\r\n" + std::string(path), Icon::kExclamation,
          Buttons::kOk};
}

void ConfirmSelection(FileSelection& selection, std::string_view pathLabel,
                      std::string_view focusedName) {
  selection.confirmedPath = std::string(pathLabel);
  selection.NameFilReG = std::string(focusedName);
  selection.otmena = false;
}

void CancelSelection(FileSelection& selection) {
  selection.confirmedPath.clear();
  selection.otmena = true;
}

}  // namespace planset
