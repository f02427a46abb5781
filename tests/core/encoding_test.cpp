/*
 * Checks conversion between UTF-8 and the single-byte code page 1251, then the string helpers for
 * trimming, case-blind matching and joining. Decoding returns a plain string because it has an
 * answer for every byte, while encoding can fail, so its result is tested with ok() first.
 */
#include "core/encoding.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace planset {
namespace {

TEST(Encoding, AllBytesGoBackUnchanged) {
  // Byte 0x98 has no character assigned in the code page, yet it too must survive the round trip.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  auto back = Utf8ToCp1251(Cp1251ToUtf8(all));
  ASSERT_TRUE(back.ok()) << back.status().message();
  EXPECT_EQ(back.value(), all);
}

TEST(Encoding, CyrillicMapsToItsBytes) {
  auto r = Utf8ToCp1251("Привет Ёё №");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), "\xCF\xF0\xE8\xE2\xE5\xF2 \xA8\xB8 \xB9");
  EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
}

TEST(Encoding, RefusesCharactersOutsideTheCodePage) {
  auto r = Utf8ToCp1251("scan-写真.tif");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status().code(), Status::Code::kInvalidInput);
  // U+5199 is the first character that does not fit, and the message has to name it.
  EXPECT_NE(r.status().message().find("U+5199"), std::string::npos) << r.status().message();
  EXPECT_FALSE(Utf8ToCp1251("\xFF\xFE").ok());  // not UTF-8 at all
  EXPECT_FALSE(Utf8ToCp1251("\xD0").ok());      // cut sequence
}

TEST(Text, TrimRemovesBlanksOnly) {
  EXPECT_EQ(Trim("  a b  "), "a b");
  EXPECT_EQ(Trim("\ta\t"), "\ta\t");
  EXPECT_EQ(Trim("   "), "");
}

TEST(Text, UpperCasedKeywordTest) {
  EXPECT_TRUE(UpperEquals("!Table", "!TABLE"));
  EXPECT_FALSE(UpperEquals("!Table ", "!TABLE"));
  // Cyrillic letters of the code page upper-case too.
  EXPECT_TRUE(UpperEquals("\xF2\xE0\xE1\xEB\xE8\xF6\xE0", "\xD2\xC0\xC1\xCB\xC8\xD6\xC0"));
  EXPECT_TRUE(UpperStartsWith("!version 450", 8, "!VERSION"));
  // Text shorter than the 8 bytes compared is no match, even when it agrees as far as it goes.
  EXPECT_FALSE(UpperStartsWith("!vers", 8, "!VERSION"));
}

TEST(Text, JoinLinesPutsTheSeparatorBetweenPiecesOnly) {
  EXPECT_EQ(JoinLines({"a", "", "b"}, "\r"), "a\r\rb");
  EXPECT_EQ(JoinLines({"a", "b"}, "\r\n"), "a\r\nb");
  EXPECT_EQ(JoinLines({"only"}, "\r"), "only");
  EXPECT_EQ(JoinLines({}, "\r"), "");
}

}  // namespace
}  // namespace planset
