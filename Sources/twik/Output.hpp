#pragma once

#include <string_view>

namespace twik {

// Writes one text and a newline to standard output. Every line the tool
// prints goes through here; a text may itself span several lines.
void print(std::string_view text);

// Writes one text and a newline to standard error, after whatever standard
// output still holds.
void printError(std::string_view text);

} // namespace twik
