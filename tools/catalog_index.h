// The re-registration catalog and the lookup of a point in it.
//
// A catalog line holds five fields separated by blanks or tabs: a name, the
// old X and Y, the new X and Y (the new Y is the rest of the line). A point
// (its northing and easting values) is looked up line by line from the top:
// a line applies when the values of its old X and old Y equal the point's
// exactly (ReadNumber, double precision; -0 equals 0). The first applying
// line wins. A line whose old X equals the point's but which ends before its
// old Y or new X (two or three fields), met before the first applying line,
// is a catalog format error, and so is an applying line of four fields (no
// new Y). Empty lines and lines of one field are passed over.
//
// CatalogIndex gives the same answer as that scan from the top
// (FindInCatalogLines) without scanning: it is built once per run, in catalog
// order, and answers each lookup with two hash look-ups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/file/file.h"
#include "core/status.h"

namespace planset {

// A catalog line taken apart (tabs count as blanks).
struct CatalogLine {
  enum class Shape {
    kPassedOver,  // empty, blanks only, or one field: never applies
    kShort,       // two or three fields: a format error once its old X matches
    kFourFields,  // no new Y: a format error once its old X and Y match
    kFull,        // five fields or more
  };
  Shape shape = Shape::kPassedOver;
  double oldX = 0;  // values of the fields; -0 is held as 0
  double oldY = 0;
  std::string newX;  // texts, for kFull only
  std::string newY;
};
CatalogLine ParseCatalogLine(std::string_view line);

struct CatalogMatch {
  enum class Kind { kNone, kFound, kFormatError };
  Kind kind = Kind::kNone;
  std::string newX;  // for kFound: the texts to write
  std::string newY;
};

// The lookup by scanning `lines` from the top, exactly as described above.
// The reference for CatalogIndex; cost grows with the catalog.
CatalogMatch FindInCatalogLines(const std::vector<std::string>& lines, double northing,
                                double easting);

class CatalogIndex {
 public:
  // Adds the next line of the catalog (lines must come in catalog order).
  void Add(std::string_view line);

  static CatalogIndex FromLines(const std::vector<std::string>& lines);
  // Reads the catalog file (UTF-8 path) to its end. Fails like LineReader.
  // `stopped` is asked every few thousand lines; when it answers true the
  // reading ends there with `*interrupted` set and an incomplete index.
  static Result<CatalogIndex> FromFile(FileSystem& files, const std::string& path,
                                       const std::function<bool()>& stopped = {},
                                       bool* interrupted = nullptr);

  // The same answer as FindInCatalogLines over the lines added.
  CatalogMatch Find(double northing, double easting) const;

  size_t lineCount() const { return lines_; }

 private:
  struct Applying {
    double oldX = 0;
    double oldY = 0;
    size_t order = 0;          // line number in catalog order
    bool formatError = false;  // a line of four fields
    std::string newX;
    std::string newY;
  };
  struct KeyHash {
    size_t operator()(double v) const;
    size_t operator()(const std::pair<double, double>& k) const;
  };
  // The first short line for each old X.
  std::unordered_map<double, size_t, KeyHash> firstShort_;
  // The first line of four or more fields for each old X and Y, in catalog
  // order, and an open table of them by their old X and Y (linear probing,
  // a power of two long, at most half full): each slot 0 or the place in
  // applying_ plus one. A bulk run asks it for every point of every file:
  // one look in a small array, where a map of nodes costs a division and
  // two or three misses of the cache.
  std::vector<Applying> applying_;
  std::vector<uint32_t> slots_;
  // The slot of `key`: its own, or the empty one where it would go.
  size_t SlotOf(double x, double y) const;
  size_t lines_ = 0;
};

}  // namespace planset
