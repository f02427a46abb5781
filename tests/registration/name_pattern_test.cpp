// Corners from sheet names.
#include <gtest/gtest.h>

#include "registration/name_pattern.h"

namespace planset::raster {
namespace {

// Checks how a sheet's corner is read from a raster's file name by a pattern such as {x}-{y}.
// NamePattern::Parse accepts or refuses the pattern, and Match applies it to the name without
// directory and extension, giving X and Y as text in metres. A place without a unit is in
// kilometres, so 6123 becomes 6123000. SetCornerAsTyped then carries the result into
// SheetSettings, whose mode decides whether it is snapped.
TEST(NamePattern, ReadsTheCornerFromTheName) {
  struct Case {
    const char* pattern;
    const char* path;
    std::optional<std::pair<std::string, std::string>> corner;
  } cases[] = {
      {"{x}-{y}", "D:\\Scans\\6123-1456.tif", {{"6123000", "1456000"}}},
      {"{x}-{y}", "/scans/6123-1456.TIF", {{"6123000", "1456000"}}},
      {"{x:km}-{y:km}", "6123.5-1456,25.pcx", {{"6123500", "1456250"}}},
      {"{x:m}_{y:m}", "/a/6123000_1456000.tif", {{"6123000", "1456000"}}},
      {"{x:m}_{y:m}", "-250_-1000.tif", {{"-250", "-1000"}}},
      {"{x}-{y}", "-12--3.tif", {{"-12000", "-3000"}}},
      {"{x}-{y}", "12--3.tif", {{"12000", "-3000"}}},
      {"L{y}x{x}", "l1456X6123.tif", {{"6123000", "1456000"}}},
      {"sheet {x}.{y}", "sheet 6123.1456.tif", {{"6123000", "1456000"}}},
      {"{x}-{y}", "6123_1456.tif", {}},
      {"{x}-{y}", "6123-1456a.tif", {}},
      {"{x}-{y}", "x6123-1456.tif", {}},
      {"{x}-{y}", "6123-.tif", {}},
      {"{x}-{y}", "/dir.d/noname", {}},
      // A free tail or head: "*" takes any text, none included.
      {"{x}-{y}*", "6125-1456 лист А.tif", {{"6125000", "1456000"}}},
      {"{x}-{y}*", "/scans/6125-1456.tif", {{"6125000", "1456000"}}},
      {"{x}-{y}*", "6125-1456,5 (после повторного сканирования).TIF", {{"6125000", "1456500"}}},
      {"{x}-{y}*", "лист 6125-1456.tif", {}},
      {"*{x}-{y}", "лист 6125-1456.tif", {{"6125000", "1456000"}}},
      {"*{x}-{y}*", "планшет 6125-1456 А.tif", {{"6125000", "1456000"}}},
      {"{x:m}_{y:m}*_v2", "6125000_1456000 черновик_v2.tif", {{"6125000", "1456000"}}},
      {"{x:m}_{y:m}*_v2", "6125000_1456000 черновик_v3.tif", {}},
  };
  for (const auto& c : cases) {
    auto p = NamePattern::Parse(c.pattern);
    ASSERT_TRUE(p.ok()) << c.pattern << ": " << p.status().message();
    auto corner = p.value().Match(c.path);
    // Both must be empty or both filled. The assertion stops the test before either one is read
    // without a value.
    ASSERT_EQ(corner.has_value(), c.corner.has_value()) << c.pattern << " " << c.path;
    if (!corner) continue;
    EXPECT_EQ(corner->x, c.corner->first) << c.path;
    EXPECT_EQ(corner->y, c.corner->second) << c.path;
  }
}

TEST(NamePattern, RefusesPatternsItCannotRead) {
  // In turn: no Y, Y twice, an unknown place, an unknown unit, a brace not closed, a brace too
  // many, an empty pattern and one with no places.
  for (const char* bad :
       {"{x}", "{y}-{y}", "{x}-{z}", "{x:ft}-{y}", "{x-{y}", "{x}}-{y}", "", "6123-1456"}) {
    auto p = NamePattern::Parse(bad);
    EXPECT_FALSE(p.ok()) << bad;
    if (!p.ok()) {
      EXPECT_EQ(p.status().code(), Status::Code::kInvalidInput) << bad;
    }
  }
}

TEST(NamePattern, TheSyntaxSaysEveryPlaceAndTheFreeText) {
  const std::string syntax = kNamePatternSyntax;
  for (const char* part :
       {"{x}", "{y}", "{x:m}", "{y:m}", "*", "{x}-{y}*", "километрах", "метрах"}) {
    EXPECT_NE(syntax.find(part), std::string::npos) << part;
  }
}

TEST(NamePattern, TheCornerIsSetAsTypedAndSnappedInStandardMode) {
  auto p = NamePattern::Parse("{x:m}_{y:m}").value();
  SheetSettings s;
  s.ClickResolution(600);
  s.ClickScale(2000);
  // At this resolution and scale the corner drops to the whole thousand: 6123400 becomes 6123000
  // and 1456999 becomes 1456000, so it is rounded down and not to the nearest.
  SetCornerAsTyped(s, *p.Match("6123400_1456999.tif"));
  EXPECT_EQ(s.X(), "6123000");
  EXPECT_EQ(s.Y(), "1456000");
  // With an arbitrary size there is no grid to snap to, and the same name now gives its numbers
  // unchanged.
  s.SetArbitrarySize(true);
  SetCornerAsTyped(s, *p.Match("6123400_1456999.tif"));
  EXPECT_EQ(s.X(), "6123400");
  EXPECT_EQ(s.Y(), "1456999");
  // The message shows the name as the pattern sees it, without directory and extension, and the
  // pattern as it was written.
  EXPECT_EQ(NameMismatchText("/a/6123_1456.tif", p),
            "Имя растра 6123_1456 не подходит к шаблону {x:m}_{y:m}: угол не изменён");
}

}  // namespace
}  // namespace planset::raster
