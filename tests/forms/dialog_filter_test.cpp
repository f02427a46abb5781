#include "forms/dialog_filter.h"

#include <gtest/gtest.h>

namespace planset {
namespace {

TEST(DialogFilter, PairsInOrderWithTheirBlanks) {
  auto pairs = SplitFilterText("Файлы MapInfo(*.Tab) |*.Tab|Текст (*.txt)|*.txt;*.csv");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].description, "Файлы MapInfo(*.Tab) ");
  EXPECT_EQ(pairs[0].pattern, "*.Tab");
  EXPECT_EQ(pairs[1].description, "Текст (*.txt)");
  EXPECT_EQ(pairs[1].pattern, "*.txt;*.csv");
}

TEST(DialogFilter, LoneDescriptionAndEmptyText) {
  auto pairs = SplitFilterText("Все файлы");
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].pattern, "*");
  EXPECT_TRUE(SplitFilterText("").empty());
}

}  // namespace
}  // namespace planset
