/*
 * Turns directory listings into the names a file selection window shows, and its OK and Cancel
 * into changes of a FileSelection record. ListDirectory drops hidden entries and sorts the
 * directories but not the files; ListedNames filters these with MatchesPattern and sorts what is
 * left. Messages are returned as data for the caller to show. ConfirmSelection does not consult
 * OkRefusal, so the caller has to ask that first.
 */
#include "forms/file_dialog_rules.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include "core/file/file.h"
#include "core/natural_order.h"
#include "tabfile/raster_types.h"

namespace planset {

namespace {}  // namespace

std::vector<std::string> PatternsForMode(DialogMode mode) {
  switch (mode) {
    case DialogMode::kRasters: {
      std::vector<std::string> patterns(kRasterKindCount);
      for (const RasterKind& k : kRasterKinds) {
        // Placed by dialogOrder, not by table position. The values must be distinct and below
        // kRasterKindCount: a repeated one would leave an empty pattern, which matches nothing,
        // and a larger one would write past the vector.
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

// Walks both strings once and, on a mismatch, goes back to the last "*" and lets it take one more
// character. For "a.tif.tif" and "*.tif" the first ".tif" uses up the pattern with name left over,
// so the "*" grows until the final ".tif" matches.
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
      if (pc == U'?' || FoldLetter(pc) == FoldLetter(nc)) {
        p = np;
        n = nn;
        continue;
      }
    }
    if (starP == std::string_view::npos) return false;
    // Advances by a whole code point, so matching never resumes in the middle of a Cyrillic
    // letter.
    NextCodePoint(name, starN);  // the "*" takes one more character
    n = starN;
    p = starP;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool FileListBefore(std::string_view a, std::string_view b) { return NaturalBefore(a, b); }

DirectoryListing ListDirectory(std::string_view directory, FileSystem& fs) {
  DirectoryListing out;
  auto listed = fs.List(std::string(directory));
  if (!listed.ok()) return out;
  out.listed = true;
  for (auto& entry : listed.value()) {
    if (entry.hidden || entry.name.empty() || entry.name.front() == '.') continue;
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
  // The empty test comes first because back() on an empty string is undefined; an empty directory
  // gives a label that starts with the separator.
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

// FileYes is not reset, so a file clicked before the Cancel still lets a later OK through.
void CancelSelection(FileSelection& selection) {
  selection.confirmedPath.clear();
  selection.otmena = true;
}

}  // namespace planset
