/*
 * Pins down the input rules of four entry boxes, corners kX and kY and extents kDx and kDy, mostly
 * through case tables. Text enters by two routes: typing and AcceptedPart drop unwanted characters
 * one at a time, while PastedNumber takes or refuses a paste whole. StepForKey turns a key into a
 * stepper value and a repeat count, and SteppedCorner and SteppedExtent turn a stepper value into
 * new box text, or nullopt when nothing changes. The tests share only the constant box list, so
 * their order is free.
 */
#include "forms/coordinate_entry.h"

#include <gtest/gtest.h>

namespace planset {
namespace {

// The loops below state their rules over this list, so a box missing here would go untested
// without a failure.
constexpr EntryBox kAll[] = {EntryBox::kX, EntryBox::kY, EntryBox::kDx, EntryBox::kDy};

// Expected side of the minus rule: a corner coordinate may be negative, an extent may not.
bool IsCorner(EntryBox b) { return b == EntryBox::kX || b == EntryBox::kY; }

TEST(KeystrokeFilter, DigitsPointAndBackspacePassEverywhere) {
  for (EntryBox b : kAll) {
    for (char32_t c = U'0'; c <= U'9'; ++c) EXPECT_TRUE(AcceptsTypedCharacter(b, c));
    EXPECT_TRUE(AcceptsTypedCharacter(b, U'.'));
    // 8 is the backspace control code, which has to pass as a character although it adds no text.
    EXPECT_TRUE(AcceptsTypedCharacter(b, 8));
  }
}

TEST(KeystrokeFilter, MinusOnlyInTheCornerBoxes) {
  for (EntryBox b : kAll) EXPECT_EQ(AcceptsTypedCharacter(b, U'-'), IsCorner(b));
}

TEST(KeystrokeFilter, EverythingElseIsDiscarded) {
  // Letters (Latin and Cyrillic), blank, plus, exponent letter, a semicolon,
  // and the control codes of Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z, Enter, Escape,
  // Delete.
  const char32_t refused[] = {U'a', U'E', U'e', U'ж', U';', U' ', U'+', U'/', U':',
                              3,    22,   24,   26,   13,   27,   127,  0};
  for (EntryBox b : kAll) {
    for (char32_t c : refused) EXPECT_FALSE(AcceptsTypedCharacter(b, c)) << int(c);
  }
}

// Acceptance may also replace the character: a comma becomes a point in all four boxes, so the
// text holds a single kind of decimal mark. nullopt means the character is discarded.
TEST(KeystrokeFilter, TheTypedCharacterIsTheOneTheBoxTakes) {
  struct Case {
    EntryBox box;
    char32_t typed;
    std::optional<char32_t> taken;
  } cases[] = {
      {EntryBox::kX, U',', U'.'},
      {EntryBox::kY, U',', U'.'},
      {EntryBox::kDx, U',', U'.'},
      {EntryBox::kDy, U',', U'.'},
      {EntryBox::kX, U'.', U'.'},
      {EntryBox::kDy, U'7', U'7'},
      {EntryBox::kX, U'-', U'-'},
      {EntryBox::kDx, U'-', std::nullopt},
      {EntryBox::kX, U'ю', std::nullopt},  // the Russian layout's key of "." without the layout
                                           // switch
      {EntryBox::kY, 8, char32_t{8}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TypedCharacter(c.box, c.typed), c.taken) << int(c.typed);
    // The yes/no filter must agree with the replacing one; a comma counts as accepted because it
    // yields a point.
    EXPECT_EQ(AcceptsTypedCharacter(c.box, c.typed), c.taken.has_value()) << int(c.typed);
  }
}

TEST(KeystrokeFilter, PastedTextKeepsOnlyWhatTypingWouldPass) {
  // The blank and the "a" fall out and the comma turns into a point, giving "-6123.5".
  EXPECT_EQ(AcceptedPart(EntryBox::kX, "-61 23,5a"), "-6123.5");
  EXPECT_EQ(AcceptedPart(EntryBox::kX, "-61 23,5a.7"), "-6123.5.7");  // as typed: two points
  EXPECT_EQ(AcceptedPart(EntryBox::kDx, "-61 23,5a.7"), "6123.5.7");
  // Backspace passes when typed but is dropped from a text, as are tab and line ends, so only "15"
  // remains.
  EXPECT_EQ(AcceptedPart(EntryBox::kY, "Х=1е5\b\t\r\n"), "15");  // Cyrillic Х and е
  EXPECT_EQ(AcceptedPart(EntryBox::kDy, ""), "");
}

// Blanks of several kinds are removed and a comma becomes a point, but the digits are not
// reformatted: "007" and ".5" stay as they are. What is left needs a digit, at most one decimal
// mark, and a minus only in front and only in a corner box.
TEST(PasteRule, APlainNumberWithBlanksAndADecimalCommaIsTakenAsThatNumber) {
  struct Case {
    EntryBox box;
    const char* pasted;
    const char* taken;  // nullptr: refused whole
  } cases[] = {
      {EntryBox::kX, "6 123 000,75", "6123000.75"},
      {EntryBox::kX, "6123000.75", "6123000.75"},
      {EntryBox::kY,
       "1\xC2\xA0"
       "456\xC2\xA0"
       "000",
       "1456000"},  // no-break spaces
      {EntryBox::kY,
       "1\xE2\x80\xAF"
       "456\xE2\x80\xAF"
       "000,5",
       "1456000.5"},                               // narrow ones
      {EntryBox::kX, "\t6123000\r\n", "6123000"},  // a table cell
      {EntryBox::kX, "-1 250", "-1250"},
      {EntryBox::kDx, "250,5", "250.5"},
      {EntryBox::kDy, ".5", ".5"},
      {EntryBox::kX, "007", "007"},
      {EntryBox::kX, "6 123 000,75abc", nullptr},  // trailing letters
      {EntryBox::kX, "6,123,000.75", nullptr},     // two decimal marks
      {EntryBox::kX, "1.2.3", nullptr},
      {EntryBox::kX, "1e5", nullptr},
      {EntryBox::kX, "+5", nullptr},
      {EntryBox::kX, "5-", nullptr},
      {EntryBox::kX, "--5", nullptr},
      {EntryBox::kX, "-", nullptr},
      {EntryBox::kX, ",", nullptr},
      {EntryBox::kX, "", nullptr},
      {EntryBox::kX, "   ", nullptr},
      {EntryBox::kDx, "-500", nullptr},  // no sign in the extents
      {EntryBox::kY, "Х=1456000", nullptr},
  };
  for (const auto& c : cases) {
    const auto taken = PastedNumber(c.box, c.pasted);
    if (c.taken == nullptr) {
      EXPECT_FALSE(taken.has_value()) << c.pasted << " gave " << taken.value_or("");
    } else {
      // The fallback text matches no expected value, so a wrong refusal fails readably instead of
      // reading an empty optional.
      EXPECT_EQ(taken.value_or("<refused>"), c.taken) << c.pasted;
    }
  }
}

// The up keys give kStepperMinimum and the down keys kStepperMaximum; the minimum is the end that
// increases a value, as the extent tests show.
TEST(KeyStepping, ArrowKeysAreTheArrowsPageKeysTenOfThem) {
  struct Case {
    EntryBox box;
    bool arbitrary;
    StepKey key;
    int value, times;  // times 0: the key does not step this box
  } cases[] = {
      {EntryBox::kX, false, StepKey::kUp, kStepperMinimum, 1},
      {EntryBox::kY, false, StepKey::kDown, kStepperMaximum, 1},
      {EntryBox::kX, true, StepKey::kPageUp, kStepperMinimum, 10},
      {EntryBox::kY, true, StepKey::kPageDown, kStepperMaximum, 10},
      {EntryBox::kDx, true, StepKey::kUp, kStepperMinimum, 1},
      {EntryBox::kDy, true, StepKey::kPageDown, kStepperMaximum, 10},
      {EntryBox::kDx, false, StepKey::kUp, 0, 0},  // VS3 is disabled in standard mode
      {EntryBox::kDy, false, StepKey::kPageDown, 0, 0},
  };
  for (const auto& c : cases) {
    const auto step = StepForKey(c.box, c.arbitrary, c.key);
    if (c.times == 0) {
      EXPECT_FALSE(step.has_value());
      continue;
    }
    // Must stop the test here, since the next lines dereference step.
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->value, c.value);
    EXPECT_EQ(step->times, c.times);
  }
}

// The selection is capped by the text length: 30 characters in kX select 20, but 7 in kY select 7.
TEST(ClickSelection, TwentyInTheCornerBoxesEightInTheExtentBoxes) {
  EXPECT_EQ(ClickSelectionLength(EntryBox::kX, 30), 20);
  EXPECT_EQ(ClickSelectionLength(EntryBox::kY, 7), 7);
  EXPECT_EQ(ClickSelectionLength(EntryBox::kDx, 11), 8);
  EXPECT_EQ(ClickSelectionLength(EntryBox::kDy, 4), 4);
  EXPECT_EQ(ClickSelectionLength(EntryBox::kDy, 0), 0);
}

// In standard mode the extent text is parsed, fraction included, and the grid step is ignored; in
// arbitrary mode it is the reverse.
TEST(CornerStepping, StepIsTheExtentInStandardModeAndTheGridStepOtherwise) {
  EXPECT_EQ(CornerStep(false, "500", 100), 500);
  EXPECT_EQ(CornerStep(false, "123.5", 200), 123.5);
  EXPECT_EQ(CornerStep(true, "500", 100), 100);
}

// An empty corner counts as zero, so adding 200 gives "200". Corners have no floor: 0.5 less 1000
// is "-999.5".
TEST(CornerStepping, UpperArrowAddsLowerArrowSubtractsRestDoesNothing) {
  struct Case {
    int value;
    const char* corner;
    double step;
    std::optional<std::string> expected;
  } cases[] = {
      {0, "6100", 500, "6600"},       {2, "6100", 500, "5600"},       {0, "6100.5", 500, "6600.5"},
      {2, "0.5", 1000, "-999.5"},     {2, "-1250", 1000, "-2250"},    {0, "", 200, "200"},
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
    // Each result is the next input, and at the floor the call still returns "200", not nullopt,
    // so the dereference holds.
    dx = *SteppedExtent(kStepperMaximum, dx, 200);
    seen.push_back(dx);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"800", "600", "400", "200", "200"}));

  EXPECT_EQ(SteppedExtent(kStepperMinimum, "1000", 200), "1200");
  EXPECT_EQ(SteppedExtent(kStepperMinimum, "123.4", 50), "173.4");
  EXPECT_EQ(SteppedExtent(kStepperMaximum, "300", 200), "200");    // 100 is below: the floor
  EXPECT_EQ(SteppedExtent(kStepperMaximum, "700.5", 500), "500");  // 200.5 is below
  // The floor does not round to grid multiples: 500.5 is above 500 and keeps its fraction.
  EXPECT_EQ(SteppedExtent(kStepperMaximum, "1000.5", 500), "500.5");
  EXPECT_EQ(SteppedExtent(kStepperRest, "1000", 200), std::nullopt);
}

}  // namespace
}  // namespace planset
