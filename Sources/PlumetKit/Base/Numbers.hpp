#pragma once

#include <string>

// Numbers as text, whatever the process locale: a GUI toolkit sets one, and
// a book, a log line or a prompt must come out the same under any. Every
// number the library writes goes through here. Values that are not finite
// are written "inf", "-inf" and "nan" (with the point or decimals a form
// adds, as std::to_chars gives them).
namespace plumet::Numbers {

// Rounded to `decimals` (0 to 60) digits after the point: "0.85", "12.0".
std::string fixed(double value, int decimals);

// The shortest plain digits that read back as the same number, with at least
// one digit after the point: 18 is "18.0", 16.5 is "16.5", 1e-7 "0.0000001".
std::string decimal(double value);

// The same in plain digits or with an exponent, whichever is shorter; the
// point is added only to plain digits: 18 is "18.0", 1e20 is "1e+20".
std::string shortest(double value);

// The shortest form with an exponent that reads back as the same number:
// 1e-5 is "1e-05", 2^53 is "9.007199254740992e+15".
std::string scientific(double value);

// Rounded to at most `decimals` digits after the point, without trailing
// zeros, and without the point when nothing follows it: "1.32", "2".
std::string trimmed(double value, int decimals);

// A whole number without a point, any other rounded to one decimal: "18",
// "16.5".
std::string wholeOrTenths(double value);

// The whole-number part, cut toward zero: "12" for 12.9, "-3" for -3.5; "0"
// for a value that is not finite or lies beyond ±9e18.
std::string whole(double value);

} // namespace plumet::Numbers
