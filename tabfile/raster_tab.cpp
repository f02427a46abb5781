/*
 * Reads a registration file line by line into a RasterTab. Line sorts each line by its first words
 * and gathers raw bytes, flags and the first unreadable control point; Finish then settles the
 * code page, decodes the name and the labels, picks one fault and clears the reader for the next
 * file. Decoding waits for Finish because a !charset line is accepted anywhere outside metadata,
 * even after the text it applies to. One reader may serve many files if Finish is called after the
 * last line of each.
 */
#include "tabfile/raster_tab.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>

#include "core/charset.h"
#include "core/encoding.h"
#include "core/text.h"
#include "tabfile/header_test.h"

namespace planset {
namespace {

constexpr size_t kHeaderLines = 7;

// The bytes that part words, and those that end a word besides them.
constexpr std::array<bool, 256> MakeTable(std::string_view bytes) {
  std::array<bool, 256> t{};
  for (char c : bytes) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> kDelimiter = MakeTable(" \t(),;");
// The quote ends a word but is no delimiter, so ab"cd" gives the two words ab and cd.
constexpr std::array<bool, 256> kWordEnd = MakeTable(" \t(),;\"");
bool Delimiter(char c) { return kDelimiter[static_cast<unsigned char>(c)]; }
bool WordEnd(char c) { return kWordEnd[static_cast<unsigned char>(c)]; }

// The first words of a line (the rest are not needed), without allocating;
// `at` is where the splitting stopped, so that more words can be taken.
struct FirstWords {
  std::array<std::string_view, 6> w;
  size_t n = 0;
  size_t at = 0;
  size_t size() const { return n; }
  bool empty() const { return n == 0; }
  std::string_view operator[](size_t i) const { return w[i]; }
  // No bounds check: the limit passed to SplitMore must not exceed the six places of w. The words
  // are views into the line and live no longer than it does.
  void push_back(std::string_view v) { w[n++] = v; }
};

// Splits `line` from `from` on until `words` holds `most` words; returns
// where it stopped.
template <class Out>
size_t SplitFrom(std::string_view line, size_t from, size_t most, Out& words) {
  size_t i = from;
  while (i < line.size() && words.size() < most) {
    if (Delimiter(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      size_t close = line.find('"', i + 1);
      // An unclosed quote takes the rest of the line as its word. The position returned is then
      // line.size() + 1, which SplitMore brings back to line.size().
      if (close == std::string_view::npos) close = line.size();
      words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && !WordEnd(line[end])) ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return i;
}

// Splits `line` from `words.at` on until `words` holds `most` words.
void SplitMore(std::string_view line, size_t most, FirstWords& words) {
  words.at = std::min(SplitFrom(line, words.at, most, words), line.size());
}

template <class Out>
void Split(std::string_view line, size_t most, Out& words) {
  SplitFrom(line, 0, most, words);
}

bool Is(std::string_view word, std::string_view upperKeyword) {
  if (word.size() != upperKeyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != upperKeyword[i]) return false;
  }
  return true;
}

// A word that is a whole decimal number ("+" allowed, an exponent too).
bool Number(std::string_view word, double& value) {
  // std::from_chars accepts a leading minus but no plus.
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value, std::chars_format::general);
  // Text left after the number refuses the word: 12a parses as 12 but stops short of the end. A
  // value outside a double's range fails through ec.
  return ec == std::errc() && ptr == end;
}

std::string Shown(std::string_view bytes, int codePage) {
  constexpr size_t kMost = 60;
  Result<std::string> text = CodePageToUtf8(codePage, bytes);
  std::string s = text.ok() ? text.value() : Cp1251ToUtf8(bytes);
  if (s.size() > kMost) {
    // Steps back while the first byte cut off is a UTF-8 continuation byte. A two-byte Cyrillic
    // letter in bytes 59 and 60, counted from 0, is thus dropped whole instead of being split.
    size_t cut = kMost;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    s = s.substr(0, cut) + "…";
  }
  return s;
}

// The header lines the tools' test fails on, each line judged on its own.
std::string ToolsRefusal(std::span<const std::string> header, int codePage) {
  if (header.size() < kHeaderLines) return "в файле меньше семи строк";
  const unsigned failures = RasterHeaderFailures(header, HeaderForm::kSevenLines);
  std::string reason;
  for (size_t i = 0; i < kHeaderLines; ++i) {
    if ((failures & (1u << i)) == 0) continue;
    if (!reason.empty()) reason += "; ";
    reason += "строка " + std::to_string(i + 1) + " «" + Shown(header[i], codePage) + "»";
  }
  return reason;
}

std::string LineNo(size_t n) { return "строка " + std::to_string(n) + ": "; }

}  // namespace

void RasterTabReader::Line(std::string_view line) {
  ++lineNo_;
  if (headerLines_ < header_.size()) header_[headerLines_++].assign(line);
  const std::string_view trimmed = Trim(line);
  // Inside metadata even a line that looks like a keyword or a control point is skipped. If the
  // block is never closed, the rest of the file is passed over.
  if (inMetadata_) {
    if (UpperStartsWith(trimmed, 12, "END_METADATA")) inMetadata_ = false;
    return;
  }
  if (trimmed.empty()) return;
  if (UpperStartsWith(trimmed, 14, "BEGIN_METADATA")) {
    inMetadata_ = true;
    return;
  }
  // Two words tell a keyword's line; a control point needs six.
  FirstWords w;
  SplitMore(line, 2, w);
  // Not the same as the blank test above: a line such as ";;" has text but yields no word.
  if (w.empty()) return;
  if (Is(w[0], "!CHARSET")) {
    if (w.size() >= 2) tab_.charset = std::string(w[1]);
    return;
  }
  if (Is(w[0], "FILE") && fileLine_ == 0) {
    fileLine_ = lineNo_;
    // First quote to last, not the second word: File "a"b.tif" gives a"b.tif. With a single quote
    // mark both searches find the same place and the name counts as unquoted.
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    nameQuoted_ = open != std::string_view::npos && close != open;
    if (nameQuoted_) rawName_ = std::string(line.substr(open + 1, close - open - 1));
    return;
  }
  if (w.size() >= 2 && Is(w[0], "DEFINITION") && Is(w[1], "TABLE")) {
    definition_ = true;
    return;
  }
  if (Is(w[0], "TYPE")) {
    // A RASTER type settles the matter wherever it stands; the first other Type line is kept only
    // for the message when no RASTER line is found.
    if (w.size() >= 2 && Is(w[1], "RASTER"))
      raster_ = true;
    else if (typeLine_ == 0)
      typeLine_ = lineNo_, typeText_ = std::string(trimmed);
    return;
  }
  if (Is(w[0], "UNITS")) {
    if (w.size() >= 2) explicitUnits_ = std::string(w[1]);
    return;
  }
  if (Is(w[0], "COORDSYS")) {
    // Earth Projection 1 is longitude and latitude; another projection
    // names its unit third; NonEarth (and Layout) after the word Units.
    std::vector<std::string_view> all;
    Split(line, 64, all);
    for (size_t i = 1; i + 1 < all.size(); ++i) {
      if (Is(all[i], "UNITS")) {
        coordSysUnits_ = std::string(all[i + 1]);
        return;
      }
    }
    // For CoordSys Earth Projection 8, 1001, "m", 30 the words counted from 0 put the projection 8
    // at index 3 and the unit m at index 5.
    if (all.size() >= 4 && Is(all[1], "EARTH") && Is(all[2], "PROJECTION")) {
      if (all[3] == "1")
        coordSysUnits_ = "degree";
      else if (all.size() >= 6)
        coordSysUnits_ = std::string(all[5]);
    }
    return;
  }
  const bool opens = trimmed[0] == '(';
  // Goes on from where the two-word split stopped. (1400000,6000250) (0,0) Label "Point 1" gives
  // four numbers, Label, and Point 1 as the sixth word.
  SplitMore(line, w.w.size(), w);
  if (w.size() >= 5 && Is(w[4], "LABEL")) {
    RasterTabPoint p;
    const bool numbers =
        Number(w[0], p.x) && Number(w[1], p.y) && Number(w[2], p.column) && Number(w[3], p.row);
    if (!numbers) {
      if (firstOddLine_ == 0) {
        firstOddLine_ = lineNo_;
        oddReason_ = "точку привязки не разобрать: не число";
      }
      return;
    }
    // A point above either of these lines is not stored; only the first such line is remembered
    // for the message.
    if (!definition_ || !raster_) {
      if (firstOddLine_ == 0) {
        firstOddLine_ = lineNo_;
        oddReason_ = "точка привязки до строк Definition Table и Type \"RASTER\"";
      }
      return;
    }
    p.line = lineNo_;
    if (w.size() >= 6) p.label = std::string(w[5]);
    tab_.points.push_back(std::move(p));
    return;
  }
  if (opens && firstOddLine_ == 0) {
    firstOddLine_ = lineNo_;
    oddReason_ = w.size() >= 4 ? "точка привязки без Label" : "точку привязки не разобрать";
  }
}

RasterTab RasterTabReader::Finish() {
  RasterTab tab = std::move(tab_);
  // The files of an archive mostly name one or two character sets: the
  // last one's code page is kept.
  if (!pageKnown_ || tab.charset != pageCharset_) {
    std::optional<int> page =
        tab.charset.empty() ? std::optional<int>(kCodePageNeutral) : MapInfoCodePage(tab.charset);
    pageCharset_ = tab.charset;
    page_ = page ? *page : kCodePageNeutral;
    // Needed because pageCharset_ starts out empty: without the flag, a first file with no
    // !charset would seem to match it and take the initial page_ of 0.
    pageKnown_ = true;
  }
  const int codePage = page_;
  tab.toolsRefusal =
      ToolsRefusal(std::span<const std::string>(header_.data(), headerLines_), codePage);
  // A Units line outranks the unit of CoordSys, in whichever order the two stand.
  tab.units = !explicitUnits_.empty()   ? explicitUnits_
              : !coordSysUnits_.empty() ? coordSysUnits_
                                        : "m";
  tab.metres = Is(tab.units, "M");
  auto fail = [&](size_t line, std::string why) {
    tab.faultLine = line;
    tab.fault = line ? LineNo(line) + why : why;
  };
  // The name, also for a file that is no sheet: a raster it names has a
  // registration file, even a broken one.
  bool nameDecoded = true;
  if (nameQuoted_) {
    Result<std::string> name = CodePageToUtf8(codePage, rawName_);
    nameDecoded = name.ok();
    if (nameDecoded) tab.rasterName = std::move(name).value();
  }
  // The order of the tests decides which fault is told. The kind of table comes first, as only
  // that sets notRaster; a data table without a File line is reported as a data table.
  if (!definition_) {
    tab.notRaster = true;
    fail(0, "нет строки Definition Table");
  } else if (!raster_) {
    tab.notRaster = true;
    if (typeLine_) {
      fail(typeLine_, "таблица не растровая («" + Shown(typeText_, codePage) + "»)");
    } else {
      fail(0, "нет строки Type \"RASTER\"");
    }
  } else if (fileLine_ == 0) {
    fail(0, "нет строки File");
  } else if (!nameQuoted_) {
    fail(fileLine_, "в строке File нет имени растра в кавычках");
  } else if (!nameDecoded) {
    fail(fileLine_, "имя растра не в кодировке " + tab.charset);
  } else if (tab.rasterName.empty()) {
    fail(fileLine_, "в строке File пустое имя растра");
  }
  // An odd line becomes a fault only here: a file with two good points and one unreadable "(" line
  // is accepted.
  if (tab.fault.empty() && tab.points.size() < 2) {
    if (firstOddLine_) {
      fail(firstOddLine_, oddReason_);
    } else {
      fail(0, "точек привязки " + std::to_string(tab.points.size()) + ", нужно не меньше двух");
    }
  }
  for (RasterTabPoint& p : tab.points) {
    Result<std::string> label = CodePageToUtf8(codePage, p.label);
    // A label that does not decode is read as Windows-1251 instead of making the file faulty,
    // unlike the raster's name.
    p.label = label.ok() ? std::move(label).value() : Cp1251ToUtf8(p.label);
  }
  // Afresh for the next file; the header's strings keep their storage.
  tab_ = RasterTab();
  // pageKnown_, pageCharset_ and page_ are left out of this reset on purpose of the cache above;
  // every other field that Line fills must be cleared here, or it would leak into the next file.
  lineNo_ = 0;
  headerLines_ = 0;
  rawName_.clear();
  fileLine_ = 0;
  nameQuoted_ = definition_ = raster_ = inMetadata_ = false;
  explicitUnits_.clear();
  coordSysUnits_.clear();
  firstOddLine_ = 0;
  oddReason_.clear();
  typeLine_ = 0;
  typeText_.clear();
  return tab;
}

RasterTab ReadRasterTabLines(const std::vector<std::string>& lines) {
  RasterTabReader reader;
  for (const std::string& l : lines) reader.Line(l);
  return reader.Finish();
}

}  // namespace planset
