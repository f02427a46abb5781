// Rules of the coordinate entry in the main window: the keystroke filter of
// the boxes X, Y, Dx and Dy, the selection a click makes in them, and the
// stepping of the corner and the extents by the scroll bars VS1 to VS4.
//
// The window only routes its events here and writes the results back through
// SheetSettings; it decides nothing itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "registration/sheet_settings.h"  // CornerStepUp

namespace planset {

// The four boxes of the coordinate entry.
enum class EntryBox { kX, kY, kDx, kDy };

// Keystroke filter: the character the box takes for a typed character code,
// or none when it is discarded. The digits, "." and Backspace (code 8) pass
// as they are; "," is the decimal point and passes as "." (a Russian
// keyboard's decimal key gives it, and a paste and the workspace editor take
// it so too); "-" passes in X and Y only. Every other code is discarded, the
// control codes of the clipboard shortcuts included (those shortcuts are
// keys of the box itself, not characters: see PastedNumber).
std::optional<char32_t> TypedCharacter(EntryBox box, char32_t code);

// True when the box takes the typed code in some form (TypedCharacter).
bool AcceptsTypedCharacter(EntryBox box, char32_t code);

// Text that arrives in one piece (a paste, a drop, an input-method commit):
// each character is taken as if it were typed, so only the characters that
// the filter lets pass are kept, in their order, a "," as ".". Backspace
// inserts nothing and is dropped too. `text` is UTF-8; the result is plain ASCII.
std::string AcceptedPart(EntryBox box, std::string_view text);

// A paste (context menu or middle button) into a box: the pasted text with
// every blank removed (blank, tab, line end, the no-break and thin spaces of
// digit grouping) and a "," read as "." must be a plain number that the box
// could have been typed with: digits with at most one "." and at least one
// digit, and in X and Y a "-" in front. That number text is what the box
// takes ("6 123 000,75" gives "6123000.75"); any other text gives none and
// the paste is refused whole, the box keeping its text. `text` is UTF-8.
std::optional<std::string> PastedNumber(EntryBox box, std::string_view text);

// A click into a box selects its text from the first character: 20
// characters in X and Y, 8 in Dx and Dy, never more than the text holds.
int ClickSelectionLength(EntryBox box, int textLength);

// The scroll bars VS1 to VS4 range from 0 to 2 and rest at 1. The upper
// arrow moves a bar to 0 (the number grows), the lower arrow to 2 (it
// shrinks); after each change the window sets the bar back to the rest
// value, which runs the change handling once more with nothing to do.
inline constexpr int kStepperMinimum = 0;
inline constexpr int kStepperRest = 1;
inline constexpr int kStepperMaximum = 2;

// The keys that step a box as its scroll bar's arrows do.
enum class StepKey { kUp, kDown, kPageUp, kPageDown };

// What a step key does to a box's scroll bar: the value it is moved to (the
// upper arrow's kStepperMinimum for Up and Page Up, the lower arrow's
// kStepperMaximum for Down and Page Down) and how many times (1 for an arrow
// key, 10 for a page key).
struct KeyStep {
  int value;
  int times;
};

// The step a key gives in a box, or none: X and Y step in both modes (their
// scroll bars always work), Dx and Dy only in arbitrary-size mode (their
// scroll bars are disabled otherwise).
std::optional<KeyStep> StepForKey(EntryBox box, bool arbitrarySize, StepKey key);

// The step of the corner stepper VS1 (X, by Dx) or VS2 (Y, by Dy): the
// number in the extent box in standard-size mode, `gridStep` in
// arbitrary-size mode.
double CornerStep(bool arbitrarySize, std::string_view extent, int gridStep);

// The corner box's new text for a scroll-bar value: its number plus `step` at
// 0, minus `step` at 2, written with NumberText (fractions kept); none at the
// rest value (and any other value): the box stays as it is.
std::optional<std::string> SteppedCorner(int value, std::string_view corner, double step);

// The extent box's new text for a value of VS3 (Dx) or VS4 (Dy): its number
// plus `gridStep` at 0; at 2 its number minus `gridStep`, or `gridStep` as
// integer text when the result is not greater than `gridStep`, so that
// stepping never takes the extent below one grid step. None at the rest value.
std::optional<std::string> SteppedExtent(int value, std::string_view extent, int gridStep);

}  // namespace planset
