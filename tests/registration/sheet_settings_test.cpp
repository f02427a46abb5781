/*
 * Checks how a sheet's scale, resolution, corner and extents drive one another in SheetSettings.
 * Every test but the last starts from Ready, then edits, clicks or switches a mode and reads the
 * model back. Extents, corners and pixel counts are held as text, so the expectations match exact
 * strings. A click can change several fields at once, so the order of calls before an expectation
 * matters.
 */
#include "registration/sheet_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace planset {
namespace {

// A model as start-up leaves it: a scale and a resolution applied.
SheetSettings Ready(int scale, int dpi, std::string x = "0", std::string y = "0") {
  SheetSettings s;
  s.SetX(std::move(x));
  s.SetY(std::move(y));
  s.ClickResolution(dpi);
  // The scale comes last so that the corner passed in is already there to be snapped.
  s.ClickScale(scale);
  return s;
}

TEST(SheetSettings, StandardPixelCountsForEveryScaleAndResolution) {
  struct Case {
    int scale, dpi;
    // Metres on the ground along one side: scale times sheet side, so 500 × 0.5 m = 250 and 5000 ×
    // 0.4 m = 2000.
    const char* extent;
    // No single rounding rule gives these counts: 50 cm at 300 dpi is 5905.5 and is expected as
    // 5906, yet 40 cm at 600 dpi is 9448.8 and is expected as 9448.
    const char* pixels;
  } cases[] = {
      {500, 200, "250", "3937"},    {1000, 300, "500", "5906"},   {2000, 600, "1000", "11811"},
      {2000, 800, "1000", "15748"}, {5000, 200, "2000", "3149"},  {5000, 300, "2000", "4724"},
      {5000, 600, "2000", "9448"},  {5000, 800, "2000", "12598"},
  };
  for (const auto& c : cases) {
    SheetSettings s = Ready(c.scale, c.dpi);
    EXPECT_EQ(s.Dx(), c.extent) << c.scale << " " << c.dpi;
    EXPECT_EQ(s.Dy(), c.extent);
    EXPECT_EQ(s.XDpi(), c.pixels) << c.scale << " " << c.dpi;
    EXPECT_EQ(s.YDpi(), c.pixels);
  }
}

TEST(SheetSettings, FiveThousandIsFortyByForty) {
  SheetSettings s = Ready(5000, 600);
  EXPECT_EQ(s.sizeCaption(), "Размер 40х40см.");
  EXPECT_TRUE(s.is40x40());
  EXPECT_EQ(s.gridStep(), 500);
  // Back to 1:2 000: caption, extents, and the corner snaps to the 1000 m grid.
  s.SetX("6123456");
  s.ClickScale(2000);
  EXPECT_EQ(s.sizeCaption(), "Размер 50х50см.");
  EXPECT_EQ(s.Dx(), "1000");
  EXPECT_EQ(s.X(), "6123000");
  EXPECT_FALSE(s.is40x40());
}

TEST(SheetSettings, SnappingFollowsTheScaleTable) {
  // Ready's own click on 1:1 000 cuts 6000250 to 6000000, so X has to be set again before the
  // 1:500 click.
  SheetSettings s = Ready(1000, 600, "6000250", "1000");
  // 1:500 does not snap.
  s.SetX("6000250");
  s.ClickScale(500);
  EXPECT_EQ(s.X(), "6000250");
  s.ClickScale(1000);
  EXPECT_EQ(s.X(), "6000000");
}

TEST(SheetSettings, SnapCornerCutsTowardsZero) {
  SheetSettings s = Ready(2000, 600, "-1250", "6000250.5");
  s.SnapCorner();
  // -1250 / 1000 is -1.25 and is cut to -1; rounding down would give -2000.
  EXPECT_EQ(s.X(), "-1000");
  EXPECT_EQ(s.Y(), "6000000");
  // Rounding half to even before the division: 1500.5 -> 1500, 2500.5 -> 2500.
  s.SetX("1999.5");  // rounds to 2000
  // Cutting 1999.5 directly would give 1000; rounded to 2000 first, it stays on its own grid line.
  s.SnapCorner();
  EXPECT_EQ(s.X(), "2000");
}

TEST(SheetSettings, SnapCornerLeavesCornersBeyondThirtyTwoBits) {
  SheetSettings s = Ready(2000, 600, "3000000000", "-3000000000");
  s.SnapCorner();
  EXPECT_EQ(s.X(), "3000000000");
  EXPECT_EQ(s.Y(), "-3000000000");
}

TEST(SheetSettings, ResolutionWhileLoadingChangesNothing) {
  SheetSettings s = Ready(2000, 600);
  s.SetLoading(true);
  s.SelectResolution(200);
  EXPECT_EQ(s.XDpi(), "11811");
  EXPECT_EQ(s.dpiText(), "600");
  s.SetLoading(false);
  s.SetX("6123000");
  // The same selection as above now takes effect, so it was the loading flag that held it back.
  s.SelectResolution(200);
  EXPECT_EQ(s.XDpi(), "3937");
  EXPECT_EQ(s.YDpi(), "3937");
  EXPECT_EQ(s.dpiText(), "200");
  EXPECT_EQ(s.Dx(), "1000");
  EXPECT_EQ(s.X(), "6123000");
}

TEST(SheetSettings, ArbitrarySizeFollowsEveryEdit) {
  SheetSettings s = Ready(2000, 600);
  s.SetArbitrarySize(true);
  EXPECT_EQ(s.sizeCaption(), "Произвольный размер");
  EXPECT_EQ(s.sizeTooltip(), "Установка  границ планшетов. ");
  s.SetDx("123.4");
  // The count is the extent's share of the standard one, cut to a whole number: 123.4 / 1000 ×
  // 11811 = 1457.48.
  EXPECT_EQ(s.XDpi(), "1457");
  // An emptied extent becomes the grid step at once.
  s.SetDx("");
  EXPECT_EQ(s.Dx(), "200");
  EXPECT_EQ(s.XDpi(), "2362");
  s.SetDy("-5");
  EXPECT_EQ(s.Dy(), "200");
  // A scale chosen in arbitrary mode restores the standard extents but keeps the mode.
  s.SetDx("300");
  s.ClickScale(5000);
  EXPECT_EQ(s.Dx(), "2000");
  EXPECT_TRUE(s.arbitrarySize());
  // The caption names the standard size although the mode is still on, so it can't be used to tell
  // the mode.
  EXPECT_EQ(s.sizeCaption(), "Размер 40х40см.");
}

TEST(SheetSettings, LeavingArbitrarySizeRestoresAndSnaps) {
  SheetSettings s = Ready(5000, 600);
  s.SetArbitrarySize(true);
  s.SetDx("700");
  s.SetX("6123456.5");
  s.SetArbitrarySize(false);
  // Two spaces here, where ClickScale's caption has one; the strings differ and both are compared
  // exactly.
  EXPECT_EQ(s.sizeCaption(), "Размер  40х40см.");
  EXPECT_EQ(s.sizeTooltip(), "Снять ограничения. ");
  EXPECT_EQ(s.Dx(), "2000");
  EXPECT_EQ(s.Dy(), "2000");
  // The 1:5 000 grid is 2000 m: 6123456.5 falls between 6122000 and 6124000 and is cut to the
  // lower.
  EXPECT_EQ(s.X(), "6122000");
  EXPECT_EQ(s.XDpi(), "9448");
}

TEST(SheetSettings, SettingTheHeldValueRunsNothing) {
  SheetSettings s = Ready(2000, 600);
  std::vector<SheetField> seen;
  // Set only after Ready, so that the changes made during set-up are not recorded.
  s.SetObserver([&](SheetField f) { seen.push_back(f); });
  s.SetDx("1000");
  s.SetX(s.X());
  EXPECT_TRUE(seen.empty());
  s.SetDx("500");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], SheetField::kDx);
  EXPECT_EQ(seen[1], SheetField::kXDpi);
}

TEST(SheetSettings, NoScaleNeverDividesByZero) {
  SheetSettings s;
  s.ClickResolution(600);
  EXPECT_EQ(s.sheetMetres(), 0);
  EXPECT_EQ(s.PixelCount("1000"), "0");
}

}  // namespace
}  // namespace planset
