// Numbers as the system reads and writes them in boxes and files.
//
// All of these are independent of the process locale: "." is the only
// decimal point, whatever the system's settings.
#pragma once

#include <string>
#include <string_view>

namespace planset {

// Reads the number at the start of a text, the way every box and file field
// is read. Blanks, tabs and line feeds anywhere in the text are skipped first;
// then an optional sign, digits, an optional "." with digits and an optional
// exponent (E or e, an optional sign, digits) are read up to the first
// character that does not fit. A text without a number gives 0, and so does a
// number too large for a double. A comma ends the number: "10,5" reads as 10.
double ReadNumber(std::string_view text);

// True when ReadNumber finds a number in the text that a double holds: false
// for a text without one and for one too large ("1E+400"); a number too
// small to hold ("1E-400") is a number, read as 0.
bool HoldsNumber(std::string_view text);

// True when ReadNumber finds a number in the text that is too large for a
// double ("1E+400", fifty million digits): it reads as 0, which it is not.
bool NumberTooLarge(std::string_view text);

// True when the text, apart from blanks around it, is one decimal number: an
// optional sign, digits with at most one ".", at least one digit, and an
// optional exponent (E or e, an optional sign, digits). "12", "-0.5", ".5",
// "1E3" are numbers; "", "1,5", "1.2.3", "12a", "- 5" are not.
bool IsPlainNumber(std::string_view text);

// The text with every "," turned into ".": a decimal comma typed where the
// program reads numbers with ReadNumber, which stops at a comma, is taken as
// the decimal point it means ("10,5" becomes "10.5").
std::string CommaAsDecimalPoint(std::string_view text);

// A double as text: at most 15 significant digits (the last one rounded),
// no trailing zeros or trailing point, "-" for negative values and nothing
// for positive ones, "0.5" for values between -1 and 1, negative zero as "0".
// Magnitudes from 1e15 up and below 1e-5 are written in exponent form
// ("1.5E+20", "1E-06"). A value that is not finite is written "0". Every
// text written reads back (ReadNumber) as a number that gives the same text:
// for the few largest values, whose rounded digits would lie beyond the range
// of a double, the digits are cut instead of rounded.
std::string NumberText(double value);

// The same form for a value held in single precision: at most 7 significant
// digits, exponent form from 1e7 up.
std::string NumberText(float value);

// The coordinate text of a registration file: NumberText, except that a value
// strictly between -1 and 1, other than 0, loses the "0" before the point
// (0.5 gives ".5", -0.25 gives "-.25").
std::string CoordText(double value);

// Decimal digits of an integer with a leading "-" when negative.
std::string IntText(long long value);

}  // namespace planset
