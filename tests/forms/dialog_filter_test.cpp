/*
 * Checks how a "description|pattern" filter text is split into pairs, how the chosen pair yields a
 * default extension, and how that extension completes a typed path. An empty extension links the
 * last two steps: it means nothing is appended.
 */
#include "forms/dialog_filter.h"

#include <gtest/gtest.h>

namespace planset {
namespace {

TEST(DialogFilter, PairsInOrderWithTheirBlanks) {
  auto pairs = SplitFilterText("Файлы MapInfo(*.Tab) |*.Tab|Текст (*.txt)|*.txt;*.csv");
  // Stops before the indexing below if the count is wrong.
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].description, "Файлы MapInfo(*.Tab) ");
  EXPECT_EQ(pairs[0].pattern, "*.Tab");
  EXPECT_EQ(pairs[1].description, "Текст (*.txt)");
  EXPECT_EQ(pairs[1].pattern, "*.txt;*.csv");
}

TEST(DialogFilter, LoneDescriptionAndEmptyText) {
  auto pairs = SplitFilterText("Все файлы");
  ASSERT_EQ(pairs.size(), 1u);
  // A description without a pattern matches everything.
  EXPECT_EQ(pairs[0].pattern, "*");
  EXPECT_TRUE(SplitFilterText("").empty());
}

// The index counts from zero. "*.Txt" gives lower-case ".txt", and "*.doc;*.rtf" gives its first
// entry; wildcard extensions and an index past the end, such as 4, give "".
TEST(DialogFilter, TheChosenFiltersExtension) {
  constexpr const char* kText =
      "Текстовые (*.txt) |*.Txt|Текстовые (*.doc) |*.doc;*.rtf|Все файлы (*.*) |*.*|Любые|*";
  struct Case {
    size_t chosen;
    const char* extension;
  } cases[] = {{0, ".txt"}, {1, ".doc"}, {2, ""}, {3, ""}, {4, ""}};
  for (const auto& c : cases) EXPECT_EQ(FilterExtension(kText, c.chosen), c.extension) << c.chosen;
  EXPECT_EQ(FilterExtension("Рисунок PNG (*.png) |*.png", 0), ".png");
  EXPECT_EQ(FilterExtension("Маска |*.t?t", 0), "");
  EXPECT_EQ(FilterExtension("", 0), "");
}

// An extension already typed is kept, and a trailing point is reused, not doubled. A path without
// a file name stays unchanged.
TEST(DialogFilter, ANameTypedWithoutExtensionGetsTheFilters) {
  struct Case {
    const char* path;
    const char* extension;
    const char* saved;
  } cases[] = {
      {"/home/op/каталог", ".txt", "/home/op/каталог.txt"},
      {"/home/op/каталог.", ".txt", "/home/op/каталог.txt"},
      {"/home/op/каталог.csv", ".txt", "/home/op/каталог.csv"},
      {"/home/op.d/каталог", ".txt", "/home/op.d/каталог.txt"},  // a point in the directory only
      {"C:\\Работа\\каталог", ".txt", "C:\\Работа\\каталог.txt"},
      {"/home/op/каталог", "", "/home/op/каталог"},
      {"/home/op/", ".txt", "/home/op/"},
      {"", ".txt", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithDefaultExtension(c.path, c.extension), c.saved) << c.path;
}

}  // namespace
}  // namespace planset
