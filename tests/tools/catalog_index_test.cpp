#include "tools/catalog_index.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/temp_dir.h"

namespace planset {
namespace {

using Shape = CatalogLine::Shape;
using Kind = CatalogMatch::Kind;
using Lines = std::vector<std::string>;

TEST(ParseCatalogLine, Shapes) {
  struct Case {
    std::string line;
    Shape shape;
    double oldX, oldY;
    std::string newX, newY;
  } cases[] = {
      {"", Shape::kPassedOver, 0, 0, "", ""},
      {"   ", Shape::kPassedOver, 0, 0, "", ""},
      {"  name  ", Shape::kPassedOver, 0, 0, "", ""},
      {"a 6000", Shape::kShort, 6000, 0, "", ""},
      {"12 6000 2500", Shape::kShort, 6000, 0, "", ""},
      {"a 6000 2500 7000", Shape::kFourFields, 6000, 2500, "", ""},
      {"a 6000 2500 7000 8000", Shape::kFull, 6000, 2500, "7000", "8000"},
      // Tabs count as blanks; runs of them separate fields; the new Y is the
      // rest of the line.
      {"\ta\t6000.5 \t -2500  7000.10   8000 extra\t", Shape::kFull, 6000.5, -2500, "7000.10",
       "8000 extra"},
      {"a -0 0 1 2", Shape::kFull, 0, 0, "1", "2"},
  };
  for (const auto& c : cases) {
    CatalogLine p = ParseCatalogLine(c.line);
    EXPECT_EQ(p.shape, c.shape) << c.line;
    EXPECT_EQ(p.oldX, c.oldX) << c.line;
    if (c.shape == Shape::kFourFields || c.shape == Shape::kFull) {
      EXPECT_EQ(p.oldY, c.oldY) << c.line;
    }
    EXPECT_EQ(p.newX, c.newX) << c.line;
    EXPECT_EQ(p.newY, c.newY) << c.line;
  }
}

struct Lookup {
  double north, east;
  Kind kind;
  std::string newX, newY;
};

// Checks the scan from the top and the index against the same answers.
void ExpectLookups(const Lines& catalog, const std::vector<Lookup>& lookups) {
  CatalogIndex index = CatalogIndex::FromLines(catalog);
  for (const auto& l : lookups) {
    for (const CatalogMatch& m :
         {FindInCatalogLines(catalog, l.north, l.east), index.Find(l.north, l.east)}) {
      EXPECT_EQ(m.kind, l.kind) << l.north << " " << l.east;
      EXPECT_EQ(m.newX, l.newX) << l.north << " " << l.east;
      EXPECT_EQ(m.newY, l.newY) << l.north << " " << l.east;
    }
  }
}

TEST(CatalogLookup, ExactValuesFirstLineWins) {
  ExpectLookups({"p1 6000.00 2500 16000 12500", "p2 +6000 2500 0 0", "p3 6000.01 2500 1 1",
                 "p4 7000,5 2500 17000 12500", "p5 -0 0 10 20"},
                {
                    {6000, 2500, Kind::kFound, "16000", "12500"},
                    {6000.01, 2500, Kind::kFound, "1", "1"},
                    {6000, 2501, Kind::kNone, "", ""},
                    {7000, 2500, Kind::kFound, "17000", "12500"},
                    {0, 0, Kind::kFound, "10", "20"},
                    {-0.0, -0.0, Kind::kFound, "10", "20"},
                });
}

TEST(CatalogLookup, ShortLinesRaiseTheFormatErrorOnlyBeforeTheMatch) {
  Lines catalog = {
      "",
      "№ X1 Y1 X2 Y2",   // a heading: its fields read as 0
      "one",             // one field: passed over
      "h1 100 200 300",  // four fields
      "s1 6000 9999",    // three fields, old X 6000, before the 6000 line
      "m1 6000 2500 16000 12500",
      "m2 7000 2500 17000 12500",
      "s2 7000",  // two fields, after the 7000 line
      "m3 8000 1 2 3",
  };
  ExpectLookups(catalog, {
                             // The three-field line comes first, whatever its old Y.
                             {6000, 2500, Kind::kFormatError, "", ""},
                             {6000, 9999, Kind::kFormatError, "", ""},
                             // Found before the short line.
                             {7000, 2500, Kind::kFound, "17000", "12500"},
                             // Not found before it: the short line is met.
                             {7000, 1, Kind::kFormatError, "", ""},
                             // Short lines with another old X are passed over.
                             {8000, 1, Kind::kFound, "2", "3"},
                             {8000, 2, Kind::kNone, "", ""},
                             // The heading applies to the point (0, 0) only.
                             {0, 0, Kind::kFound, "X2", "Y2"},
                             {0, 5, Kind::kNone, "", ""},
                             // Four fields: an error only when old X and Y match.
                             {100, 200, Kind::kFormatError, "", ""},
                             {100, 201, Kind::kNone, "", ""},
                         });
}

TEST(CatalogLookup, IndexAgreesWithTheScanOnRandomCatalogs) {
  std::mt19937 rng(12345);
  const char* values[] = {"0", "-0", "1", "1.0", "+1", "2", "2.5", "1e0", "x", "3,5", "3"};
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int round = 0; round < 300; ++round) {
    Lines catalog;
    int lines = pick(12);
    for (int i = 0; i < lines; ++i) {
      int fields = pick(7);
      std::string line = pick(4) == 0 ? "\t " : "";
      for (int f = 0; f < fields; ++f) {
        if (f > 0) line += pick(3) == 0 ? "\t" : (pick(2) ? " " : "   ");
        line += f == 0 ? "n" : values[pick(std::size(values))];
      }
      catalog.push_back(line);
    }
    CatalogIndex index = CatalogIndex::FromLines(catalog);
    for (double n : {0.0, -0.0, 1.0, 2.0, 2.5, 3.0}) {
      for (double e : {0.0, 1.0, 2.0, 2.5, 3.0}) {
        CatalogMatch scan = FindInCatalogLines(catalog, n, e);
        CatalogMatch fast = index.Find(n, e);
        ASSERT_EQ(fast.kind, scan.kind) << round;
        ASSERT_EQ(fast.newX, scan.newX) << round;
        ASSERT_EQ(fast.newY, scan.newY) << round;
      }
    }
  }
}

TEST(CatalogIndex, FromFile) {
  testsupport::TempDir dir;
  std::string p = dir.Path("kat.txt");
  testsupport::WriteBytes(p, "a 1 2 3 4\rb 5 6 7 8\r\n\r\n");
  auto index = CatalogIndex::FromFile(FileSystem::Default(), p);
  ASSERT_TRUE(index.ok());
  EXPECT_EQ(index.value().lineCount(), 3u);
  EXPECT_EQ(index.value().Find(5, 6).newY, "8");
  EXPECT_FALSE(CatalogIndex::FromFile(FileSystem::Default(), dir.Path("none.txt")).ok());
}

// A long catalog hears a stop request while it is read: the reading ends at
// the first ask that finds one, well before the end.
TEST(CatalogIndex, FromFileEndsAtAStopRequest) {
  testsupport::TempDir dir;
  std::string p = dir.Path("kat.txt");
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i) + " 1 2 3 4\r\n";
  testsupport::WriteBytes(p, text);
  int asked = 0;
  bool interrupted = false;
  auto stopped = CatalogIndex::FromFile(
      FileSystem::Default(), p, [&] { return ++asked == 2; }, &interrupted);
  ASSERT_TRUE(stopped.ok());
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(asked, 2);
  EXPECT_LT(stopped.value().lineCount(), 10000u);

  interrupted = false;
  auto whole = CatalogIndex::FromFile(
      FileSystem::Default(), p, [] { return false; }, &interrupted);
  ASSERT_TRUE(whole.ok());
  EXPECT_FALSE(interrupted);
  EXPECT_EQ(whole.value().lineCount(), 20000u);
}

}  // namespace
}  // namespace planset
