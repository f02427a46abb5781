// Lists of rasters and their corners.
#include <gtest/gtest.h>

#include "registration/corner_list.h"
#include "tests/support/temp_dir.h"

namespace planset::raster {
namespace {

using testsupport::TempDir;
using testsupport::WriteBytes;

// Checks how lists of rasters with corner coordinates are read, first from lines in memory, then
// from files on disk. ParseCornerList splits fields by comma, tab or semicolon, puts relative
// paths under the given directory and sorts each line into entries or problems. ReadCornerList
// adds the text encoding and a check that the rasters exist. A bad line is reported by number and
// does not stop the lines after it.
TEST(CornerList, GoodAndBadLinesInEachForm) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> entries;   // "raster X Y [Dx Dy] @line"
    std::vector<std::string> problems;  // "line: reason"
  } cases[] = {
      {"comma, header",
       {"raster,X,Y", "a.tif,6123000,1456000", "", "b.tif, 6124000 , 1456000.5 ,500,250"},
       {"/d/a.tif 6123000 1456000 @2", "/d/b.tif 6124000 1456000.5 500 250 @4"},
       {}},
      {"tabs with decimal commas",
       {"a.tif\t6123000,5\t1456000", "/abs/b.tif\t-1,25\t0"},
       {"/d/a.tif 6123000.5 1456000 @1", "/abs/b.tif -1.25 0 @2"},
       {}},
      {"semicolons with decimal commas and a header",
       {"Растр;X;Y;Dx;Dy", "a.tif;6123000;1456000;1000;1000", "c d.tif;1;2"},
       {"/d/a.tif 6123000 1456000 1000 1000 @2", "/d/c d.tif 1 2 @3"},
       {}},
      {"quoted fields",
       {"\"a, b.tif\",\"6123000,5\",1456000"},
       {"/d/a, b.tif 6123000.5 1456000 @1"},
       {}},
      {"bad lines",
       {"a.tif,1,2", "b.tif,1", "c.tif,x1,2", "d.tif,1,2,3", ",1,2", "e.tif,1,2,0,5",
        "f.tif,1,2,-5,five", "g.tif,1.2.3,2"},
       {"/d/a.tif 1 2 @1"},
       {"2: полей: 2; в строке растр, X, Y и, если нужно, Dx, Dy", "3: X \"x1\" - не число",
        "4: полей: 4; в строке растр, X, Y и, если нужно, Dx, Dy", "5: нет пути растра",
        "6: Dx 0 не больше 0", "7: Dx -5 не больше 0; Dy \"five\" - не число",
        "8: X \"1.2.3\" - не число"}},
  };
  for (const auto& c : cases) {
    CornerList list = ParseCornerList(c.lines, "/d");
    std::vector<std::string> entries, problems;
    for (const auto& e : list.entries) {
      // Coordinates are compared as text: a decimal comma has already become a point, so
      // "6123000,5" is expected as "6123000.5".
      std::string s = e.raster + " " + e.x + " " + e.y;
      // Dx and Dy come together or not at all. A line with four fields is a problem, so testing dx
      // covers dy as well.
      if (e.dx) s += " " + *e.dx + " " + *e.dy;
      entries.push_back(s + " @" + std::to_string(e.line));
    }
    for (const auto& p : list.problems)
      problems.push_back(std::to_string(p.line) + ": " + p.reason);
    EXPECT_EQ(entries, c.entries) << c.what;
    EXPECT_EQ(problems, c.problems) << c.what;
  }
}

TEST(CornerList, ReadsTheFileAndNamesMissingRasters) {
  TempDir dir;
  // Empty files are enough, since only the presence of a raster is checked and not its content.
  WriteBytes(dir.Path("6123-1456.tif"), "");
  WriteBytes(dir.Path("\xD0\xBF\xD0\xBB\xD0\xB0\xD0\xBD.tif"), "");  // "план.tif"
  // Windows-1251 bytes of "план.tif", LF line ends, a UTF-8 byte order mark
  // in the second list.
  WriteBytes(
      dir.Path("list.csv"),
      "raster,X,Y\n6123-1456.tif,6123000,1456000\n\xEF\xEB\xE0\xED.tif,1,2\nmissing.tif,1,2\n");
  // The third line holds single-byte Cyrillic that is not valid UTF-8. It finds the file only if
  // the text is converted before the path is built.
  auto list = ReadCornerList(FileSystem::Default(), dir.Path("list.csv"));
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list.value().entries.size(), 2u);
  EXPECT_EQ(list.value().entries[0].raster, dir.Path("6123-1456.tif"));
  EXPECT_EQ(list.value().entries[1].raster, dir.Path("план.tif"));
  ASSERT_EQ(list.value().problems.size(), 1u);
  EXPECT_EQ(list.value().problems[0].line, 4);
  EXPECT_EQ(list.value().problems[0].reason, "нет такого файла: " + dir.Path("missing.tif"));

  // There is no header here, so a byte order mark left in place would become part of the first
  // path and the raster would not be found.
  WriteBytes(dir.Path("utf8.txt"), "\xEF\xBB\xBFплан.tif\t1\t2\r\n");
  auto utf8 = ReadCornerList(FileSystem::Default(), dir.Path("utf8.txt"));
  ASSERT_TRUE(utf8.ok());
  ASSERT_EQ(utf8.value().entries.size(), 1u);
  EXPECT_EQ(utf8.value().entries[0].raster, dir.Path("план.tif"));

  EXPECT_EQ(ReadCornerList(FileSystem::Default(), dir.Path("none.csv")).status().code(),
            Status::Code::kNotFound);
}

}  // namespace
}  // namespace planset::raster
