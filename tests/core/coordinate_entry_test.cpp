/*
 * Pins down the rules behind four coordinate boxes: which typed or pasted characters get through,
 * how much text a click selects, and how stepper arrows move a corner or an extent. The checks
 * call free functions with plain values, so the tests share no state and can run in any order. Box
 * contents go in and come out as text while steps are numbers, and std::nullopt stands for no new
 * text.
 */
#include "core/coordinate_entry.h"

#include <gtest/gtest.h>

namespace planset {
namespace {

constexpr EntryBox kAll[] = {EntryBox::kX, EntryBox::kY, EntryBox::kDx,
                                  EntryBox::kDy};

bool IsCorner(EntryBox b) { return b == EntryBox::kX || b == EntryBox::kY; }

TEST(KeystrokeFilter, DigitsPointAndBackspacePassEverywhere) {
  for (EntryBox b : kAll) {
    for (char32_t c = U'0'; c <= U'9'; ++c) EXPECT_TRUE(AcceptsTypedCharacter(b, c));
    EXPECT_TRUE(AcceptsTypedCharacter(b, U'.'));
    EXPECT_TRUE(AcceptsTypedCharacter(b, 8));
  }
}

TEST(KeystrokeFilter, MinusOnlyInTheCornerBoxes) {
  for (EntryBox b : kAll) EXPECT_EQ(AcceptsTypedCharacter(b, U'-'), IsCorner(b));
}

TEST(KeystrokeFilter, EverythingElseIsDiscarded) {
  // Letters (Latin and Cyrillic), comma, blank, plus, exponent letter, and the
  // control codes of Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z, Enter, Escape, Delete.
  const char32_t refused[] = {U'a', U'E', U'e', U'ж', U',', U' ', U'+', U'/', U':',
                              3,    22,   24,   26,   13,   27,   127,  0};
  for (EntryBox b : kAll) {
    for (char32_t c : refused) EXPECT_FALSE(AcceptsTypedCharacter(b, c)) << int(c);
  }
}

TEST(KeystrokeFilter, PastedTextKeepsOnlyWhatTypingWouldPass) {
  // Dropped characters leave no gap: 23,5 closes up to 235, since the comma is not turned into a
  // point.
  EXPECT_EQ(AcceptedPart(EntryBox::kX, "-61 23,5a.7"), "-61235.7");
  EXPECT_EQ(AcceptedPart(EntryBox::kDx, "-61 23,5a.7"), "61235.7");
  // The \b goes too, although the typing filter passes code 8, so the per-character test alone is
  // not enough for pasted text.
  EXPECT_EQ(AcceptedPart(EntryBox::kY, "Х=1е5\b\t\r\n"), "15");  // Cyrillic Х and е
  EXPECT_EQ(AcceptedPart(EntryBox::kDy, ""), "");
}

TEST(ClickSelection, TwentyInTheCornerBoxesEightInTheExtentBoxes) {
  // The smaller of text length and cap, so a selection cannot run past the text.
  EXPECT_EQ(ClickSelectionLength(EntryBox::kX, 30), 20);
  EXPECT_EQ(ClickSelectionLength(EntryBox::kY, 7), 7);
  EXPECT_EQ(ClickSelectionLength(EntryBox::kDx, 11), 8);
  EXPECT_EQ(ClickSelectionLength(EntryBox::kDy, 4), 4);
  EXPECT_EQ(ClickSelectionLength(EntryBox::kDy, 0), 0);
}

TEST(CornerStepping, StepIsTheExtentInStandardModeAndTheGridStepOtherwise) {
  EXPECT_EQ(CornerStep(false, "500", 100), 500);
  EXPECT_EQ(CornerStep(false, "123.5", 200), 123.5);
  EXPECT_EQ(CornerStep(true, "500", 100), 100);
}

// An empty corner counts as 0, and a corner may go negative: 0.5 - 1000 gives -999.5.
TEST(CornerStepping, UpperArrowAddsLowerArrowSubtractsRestDoesNothing) {
  struct Case {
    int value;
    const char* corner;
    double step;
    std::optional<std::string> expected;
  } cases[] = {
      {0, "6100", 500, "6600"},      {2, "6100", 500, "5600"},
      {0, "6100.5", 500, "6600.5"},  {2, "0.5", 1000, "-999.5"},
      {2, "-1250", 1000, "-2250"},   {0, "", 200, "200"},
      {1, "6100", 500, std::nullopt}, {3, "6100", 500, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SteppedCorner(c.value, c.corner, c.step), c.expected) << c.corner << " " << c.value;
  }
}

TEST(ExtentStepping, NeverBelowOneGridStep) {
  // 1:2 000, grid step 200: 1000 stepped down five times.
  std::string dx = "1000";
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    // The dereference needs a value even at the floor, where 200 - 200 would be 0 and "200" comes
    // back.
    dx = *SteppedExtent(kStepperMaximum, dx, 200);
    seen.push_back(dx);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"800", "600", "400", "200", "200"}));

  // The directions look reversed: kStepperMinimum raises the extent and kStepperMaximum lowers it.
  EXPECT_EQ(SteppedExtent(kStepperMinimum, "1000", 200), "1200");
  EXPECT_EQ(SteppedExtent(kStepperMinimum, "123.4", 50), "173.4");
  EXPECT_EQ(SteppedExtent(kStepperMaximum, "300", 200), "200");     // 100 is below: the floor
  EXPECT_EQ(SteppedExtent(kStepperMaximum, "700.5", 500), "500");   // 200.5 is below
  EXPECT_EQ(SteppedExtent(kStepperMaximum, "1000.5", 500), "500.5");
  EXPECT_EQ(SteppedExtent(kStepperRest, "1000", 200), std::nullopt);
}

}  // namespace
}  // namespace planset
