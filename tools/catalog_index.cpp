#include "tools/catalog_index.h"

#include <bit>
#include <cstdint>

#include "core/numbers.h"
#include "core/text.h"
#include "core/textfile.h"

namespace planset {
namespace {

// The value of a field, with -0 held as 0 so that both find the same key.
double FieldValue(std::string_view field) { return ReadNumber(field) + 0.0; }

// A tab counts as a space between the fields of a catalog line.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// The text before the first blank of `text` (trimmed) and the text from that
// blank on (trimmed); false when `text` holds no blank.
bool SplitAtBlank(std::string_view text, std::string_view& head, std::string_view& tail) {
  // One look at each character (find_first_of asks the set once for each).
  size_t blank = 0;
  while (blank < text.size() && !IsBlank(text[blank])) ++blank;
  if (blank == text.size()) return false;
  head = TrimBlanks(text.substr(0, blank));
  tail = TrimBlanks(text.substr(blank));
  return true;
}

// `text` with each tab a space.
std::string Spaced(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\t') c = ' ';
  }
  return out;
}

uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

}  // namespace

CatalogLine ParseCatalogLine(std::string_view line) {
  // The line is looked at where it is (a line of hundreds of megabytes is
  // not copied); only the new coordinates' texts are kept.
  CatalogLine out;
  std::string_view t = TrimBlanks(line);
  std::string_view name, rest, oldX, rest2, oldY, rest3, newX, newY;
  if (!SplitAtBlank(t, name, rest)) return out;  // empty or one field
  if (!SplitAtBlank(rest, oldX, rest2)) {
    out.shape = CatalogLine::Shape::kShort;
    out.oldX = FieldValue(rest);
    return out;
  }
  out.oldX = FieldValue(oldX);
  if (!SplitAtBlank(rest2, oldY, rest3)) {
    out.shape = CatalogLine::Shape::kShort;
    return out;
  }
  out.oldY = FieldValue(oldY);
  if (!SplitAtBlank(rest3, newX, newY)) {
    out.shape = CatalogLine::Shape::kFourFields;
    return out;
  }
  out.shape = CatalogLine::Shape::kFull;
  out.newX = std::string(newX);
  out.newY = Spaced(newY);
  return out;
}

CatalogMatch FindInCatalogLines(const std::vector<std::string>& lines, double northing,
                                double easting) {
  CatalogMatch out;
  for (const auto& line : lines) {
    CatalogLine c = ParseCatalogLine(line);
    if (c.shape == CatalogLine::Shape::kPassedOver || c.oldX != northing) continue;
    if (c.shape == CatalogLine::Shape::kShort) {
      out.kind = CatalogMatch::Kind::kFormatError;
      return out;
    }
    if (c.oldY != easting) continue;
    if (c.shape == CatalogLine::Shape::kFourFields) {
      out.kind = CatalogMatch::Kind::kFormatError;
      return out;
    }
    out.kind = CatalogMatch::Kind::kFound;
    out.newX = std::move(c.newX);
    out.newY = std::move(c.newY);
    return out;
  }
  return out;
}

size_t CatalogIndex::KeyHash::operator()(double v) const {
  return static_cast<size_t>(Mix(std::bit_cast<uint64_t>(v)));
}

size_t CatalogIndex::KeyHash::operator()(const std::pair<double, double>& k) const {
  return static_cast<size_t>(Mix(std::bit_cast<uint64_t>(k.first) ^
                                 Mix(std::bit_cast<uint64_t>(k.second) + 0x9e3779b97f4a7c15ULL)));
}

void CatalogIndex::Add(std::string_view line) {
  size_t order = lines_++;
  CatalogLine c = ParseCatalogLine(line);
  switch (c.shape) {
    case CatalogLine::Shape::kPassedOver:
      return;
    case CatalogLine::Shape::kShort:
      firstShort_.emplace(c.oldX, order);
      return;
    case CatalogLine::Shape::kFourFields:
    case CatalogLine::Shape::kFull:
      break;
  }
  // The first line of a key stays.
  if (2 * (applying_.size() + 1) > slots_.size()) {
    // Twice as long, every key put again.
    slots_.assign(std::max<size_t>(64, 2 * slots_.size()), 0);
    for (size_t i = 0; i < applying_.size(); ++i) {
      slots_[SlotOf(applying_[i].oldX, applying_[i].oldY)] = static_cast<uint32_t>(i + 1);
    }
  }
  // A zero is one key whatever its sign, as Find asks for it.
  const double oldX = c.oldX + 0.0, oldY = c.oldY + 0.0;
  const size_t slot = SlotOf(oldX, oldY);
  if (slots_[slot] != 0) return;
  Applying a;
  a.oldX = oldX;
  a.oldY = oldY;
  a.order = order;
  a.formatError = c.shape == CatalogLine::Shape::kFourFields;
  a.newX = std::move(c.newX);
  a.newY = std::move(c.newY);
  applying_.push_back(std::move(a));
  slots_[slot] = static_cast<uint32_t>(applying_.size());
}

CatalogIndex CatalogIndex::FromLines(const std::vector<std::string>& lines) {
  CatalogIndex index;
  for (const auto& line : lines) index.Add(line);
  return index;
}

Result<CatalogIndex> CatalogIndex::FromFile(FileSystem& files, const std::string& path,
                                            const std::function<bool()>& stopped,
                                            bool* interrupted) {
  auto opened = files.OpenForReading(path);
  if (!opened.ok()) return opened.status();
  LineReader reader;
  reader.Attach(*opened.value());
  CatalogIndex index;
  // Each line looked at where the reader holds it: a very long line is in
  // memory once, not once more as a copy.
  std::string_view line;
  constexpr size_t kLinesBetweenAsks = 4096;
  size_t sinceAsked = 0;
  while (reader.NextView(line)) {
    if (stopped && ++sinceAsked == kLinesBetweenAsks) {
      sinceAsked = 0;
      if (stopped()) {
        if (interrupted != nullptr) *interrupted = true;
        return index;
      }
    }
    index.Add(line);
  }
  if (!reader.status().ok()) return reader.status();
  return index;
}

size_t CatalogIndex::SlotOf(double x, double y) const {
  const size_t mask = slots_.size() - 1;
  size_t at = KeyHash()(std::pair<double, double>(x, y)) & mask;
  // Equal as numbers, as the pair's own comparison has it.
  while (slots_[at] != 0) {
    const Applying& a = applying_[slots_[at] - 1];
    if (a.oldX == x && a.oldY == y) break;
    at = (at + 1) & mask;
  }
  return at;
}

CatalogMatch CatalogIndex::Find(double northing, double easting) const {
  CatalogMatch out;
  northing += 0.0;
  easting += 0.0;
  auto shortLine = firstShort_.find(northing);
  const Applying* applying = nullptr;
  if (!slots_.empty()) {
    const uint32_t at = slots_[SlotOf(northing, easting)];
    if (at != 0) applying = &applying_[at - 1];
  }
  bool haveShort = shortLine != firstShort_.end();
  bool haveApplying = applying != nullptr;
  if (haveApplying && (!haveShort || applying->order < shortLine->second)) {
    if (applying->formatError) {
      out.kind = CatalogMatch::Kind::kFormatError;
    } else {
      out.kind = CatalogMatch::Kind::kFound;
      out.newX = applying->newX;
      out.newY = applying->newY;
    }
    return out;
  }
  if (haveShort) out.kind = CatalogMatch::Kind::kFormatError;
  return out;
}

}  // namespace planset
