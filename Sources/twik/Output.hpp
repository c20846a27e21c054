#pragma once

#include <string>
#include <string_view>

namespace twik {

// Writes one text and a newline to standard output. Every line the tool
// prints goes through here; a text may itself span several lines.
void print(std::string_view text);

// Writes one text and a newline to standard error, after whatever standard
// output still holds.
void printError(std::string_view text);

// A version as the tool shows it: the first eight characters of its id.
std::string shortID(std::string_view versionID);

} // namespace twik
