/*
 * Prepares message text for display: CR, LF and CR LF all become a single LF, and blanks become
 * no-break spaces.
 */
#include "forms/message_text.h"

#include <gtest/gtest.h>

namespace planset {
namespace {

// U+00A0, the no-break space, as its two UTF-8 bytes.
const std::string kNbsp = "\xC2\xA0";

std::string Nbsp(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kNbsp;
  return s;
}

TEST(MessageDisplayText, BothLineEndsBecomeLineBreaks) {
  EXPECT_EQ(MessageDisplayText("a\rb\r\nc\nd"), "a\nb\nc\nd");
  // The first CR is a break by itself, and the following CR LF is one more.
  EXPECT_EQ(MessageDisplayText("a\r\r\nb\r"), "a\n\nb\n");
}

TEST(MessageDisplayText, BlanksNeitherCollapseNorBreakTheLine) {
  EXPECT_EQ(MessageDisplayText("   Для регистрации растров. "),
            Nbsp(3) + "Для" + Nbsp(1) + "регистрации" + Nbsp(1) + "растров." + Nbsp(1));
  EXPECT_EQ(MessageDisplayText("запятая.    Измените\r\n" + std::string(30, ' ') + "точку!"),
            "запятая." + Nbsp(4) + "Измените\n" + Nbsp(30) + "точку!");
  EXPECT_EQ(MessageDisplayText("Версия\r        Служба"), "Версия\n" + Nbsp(8) + "Служба");
  // Tabs and markup characters pass through unchanged.
  EXPECT_EQ(MessageDisplayText("\t<b>x</b>"), "\t<b>x</b>");
}

}  // namespace
}  // namespace planset
