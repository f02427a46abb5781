/*
 * Turns a text list of rasters and their coordinates into entries, and its faulty lines into
 * numbered problems. ReadCornerList reads the file, brings it to UTF-8 and passes its lines to
 * ParseCornerList, which picks one separator for the whole list and checks each line by itself.
 * Back in ReadCornerList, entries whose raster does not exist become problems too. A bad line
 * never stops the rest; only a failure to read the list itself fails the call.
 */
#include "registration/corner_list.h"

#include <algorithm>

#include "core/encoding.h"
#include "core/fs.h"
#include "core/numbers.h"
#include "core/paths.h"

namespace planset::raster {
namespace {

// The first line holding a tab or a semicolon decides for the whole list, a tab going first within
// a line. The comma, which may also be a decimal mark, is taken only when no line has either.
char SeparatorOf(const std::vector<std::string>& lines) {
  for (const auto& l : lines) {
    if (l.find('\t') != std::string::npos) return '\t';
    if (l.find(';') != std::string::npos) return ';';
  }
  return ',';
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Splits by a two-state scan: inside quotes the separator is plain text and a doubled quote stands
// for one. With ';' the line "a;b";1;2 gives a;b, 1 and 2.
std::vector<std::string> Fields(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string field;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"' && Trimmed(field).empty()) {
      quoted = wasQuoted = true;
      field.clear();
    } else if (c == sep) {
      out.push_back(wasQuoted ? field : Trimmed(field));
      field.clear();
      wasQuoted = false;
    } else {
      field.push_back(c);
    }
  }
  out.push_back(wasQuoted ? field : Trimmed(field));
  return out;
}

// "6123000,5" and "6123000.5" as "6123000.5"; none when it is no number.
std::optional<std::string> Number(std::string text) {
  // A comma is a decimal mark only when there is no point; text with both goes to the check
  // unchanged.
  if (text.find(',') != std::string::npos && text.find('.') == std::string::npos) {
    for (char& c : text) {
      if (c == ',') c = '.';
    }
  }
  if (!IsPlainNumber(text)) return std::nullopt;
  return Trimmed(text);
}

bool IsAbsolute(std::string_view path) {
  return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

// Tells UTF-8 from CP1251 by lead and continuation bytes: 0xCF 0xEB fails, since 0xCF announces
// two bytes and 0xEB is no continuation.
bool IsUtf8(std::string_view b) {
  for (size_t i = 0; i < b.size();) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    const size_t len = c < 0x80           ? 1
                       : (c >> 5) == 0x6  ? 2
                       : (c >> 4) == 0xE  ? 3
                       : (c >> 3) == 0x1E ? 4
                                          : 0;
    if (len == 0 || i + len > b.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(b[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    // CR LF is one line end. Blank lines are kept, so an index plus one is the line's number in
    // the file.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    at = end + 1;
  }
  return lines;
}

}  // namespace

CornerList ParseCornerList(const std::vector<std::string>& lines, std::string_view baseDirectory) {
  CornerList list;
  const char sep = SeparatorOf(lines);
  bool first = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineNo = static_cast<int>(i) + 1;
    if (Trimmed(lines[i]).empty()) continue;
    const std::vector<std::string> f = Fields(lines[i], sep);
    const bool isFirst = first;
    first = false;
    // Only the first non-blank line can be a header, and only if neither X nor Y is a number; with
    // one of them a number it is checked as data and reported.
    if (isFirst && f.size() >= 3 && !Number(f[1]) && !Number(f[2])) continue;  // the header
    auto problem = [&](std::string reason) {
      list.problems.push_back({lineNo, std::move(reason)});
    };
    if (f.size() != 3 && f.size() != 5) {
      problem("полей: " + std::to_string(f.size()) +
              "; в строке растр, X, Y и, если нужно, Dx, Dy");
      continue;
    }
    if (f[0].empty()) {
      problem("нет пути растра");
      continue;
    }
    CornerListEntry e;
    e.line = lineNo;
    e.raster = IsAbsolute(f[0]) || baseDirectory.empty() ? f[0] : JoinPath(baseDirectory, f[0]);
    static const char* const kNames[] = {"", "X", "Y", "Dx", "Dy"};
    std::vector<std::string> numbers;
    std::string bad;
    for (size_t k = 1; k < f.size(); ++k) {
      std::optional<std::string> n = Number(f[k]);
      if (!n) {
        bad += (bad.empty() ? "" : "; ") + std::string(kNames[k]) + " \"" + f[k] + "\" - не число";
      } else if (k >= 3 && ReadNumber(*n) <= 0) {
        bad += (bad.empty() ? "" : "; ") + std::string(kNames[k]) + " " + *n + " не больше 0";
      }
      numbers.push_back(n.value_or(""));
    }
    if (!bad.empty()) {
      problem(bad);
      continue;
    }
    e.x = numbers[0];
    e.y = numbers[1];
    if (numbers.size() == 4) {
      e.dx = numbers[2];
      e.dy = numbers[3];
    }
    list.entries.push_back(std::move(e));
  }
  return list;
}

Result<CornerList> ReadCornerList(FileSystem& fs, const std::string& path) {
  // A list of some ten thousand lines is well under this.
  constexpr size_t kMaxBytes = size_t{64} << 20;
  Result<std::string> bytes = ReadFileStart(fs, path, kMaxBytes);
  if (!bytes.ok()) return bytes.status();
  std::string_view text = bytes.value();
  // Left in place, the byte order mark would become part of the first field, and so of a raster's
  // path when the list has no header.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const std::string utf8 = IsUtf8(text) ? std::string(text) : Cp1251ToUtf8(text);
  const std::string_view name = FileNamePart(path);
  // Keeps the trailing separator: "lists/a.csv" gives "lists/", and a bare "a.csv" gives an empty
  // base, which leaves relative paths as they are.
  const std::string base = path.substr(0, path.size() - name.size());
  CornerList list = ParseCornerList(SplitLines(utf8), base);
  std::vector<CornerListEntry> kept;
  for (auto& e : list.entries) {
    if (IsRegularFile(fs, e.raster)) {
      kept.push_back(std::move(e));
    } else {
      list.problems.push_back({e.line, "нет такого файла: " + e.raster});
    }
  }
  list.entries = std::move(kept);
  std::stable_sort(list.problems.begin(), list.problems.end(),
                   [](const LineProblem& a, const LineProblem& b) { return a.line < b.line; });
  return list;
}

}  // namespace planset::raster
