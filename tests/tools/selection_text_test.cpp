#include "tools/selection_text.h"

#include <gtest/gtest.h>

namespace planset {
namespace {

using Paths = std::vector<std::string>;

TEST(SplitSelection, TextRule) {
  struct Case {
    std::string text;
    Paths paths;
  } cases[] = {
      {"", {}},
      {"D:\\maps\\a.TAB", {"D:\\maps\\a.TAB"}},
      {"D:\\maps\\ a.TAB b.TAB c.TAB", {"D:\\maps\\a.TAB", "D:\\maps\\b.TAB", "D:\\maps\\c.TAB"}},
      // No separator is inserted between directory part and name.
      {"D:\\maps a.TAB b.TAB", {"D:\\mapsa.TAB", "D:\\mapsb.TAB"}},
      // Several blanks between names, blanks at the ends.
      {"/m/  a.TAB   b.TAB  ", {"/m/a.TAB", "/m/b.TAB"}},
      // A blank in the first character is not looked for.
      {" /m/a.TAB", {" /m/a.TAB"}},
      // A directory part followed by blanks only names no file.
      {"/m/ ", {}},
      {"x y", {"xy"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitSelection(c.text), c.paths) << c.text;
}

}  // namespace
}  // namespace planset
