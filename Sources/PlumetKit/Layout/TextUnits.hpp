#pragma once

#include <string>
#include <vector>

namespace plumet {

// One non-empty line of a block's text, as the line flow sets it.
struct TextUnit {
    std::string text;            // without the heading marker and surrounding spaces and tabs
    bool heading = false;        // set bold and larger
    bool paragraphStart = false; // paragraph spacing goes before it

    bool operator==(const TextUnit &) const = default;
};

// The small markup of block texts: one line per line break, a blank line
// between paragraphs, "# " at the start of a heading line.
namespace TextUnits {

std::vector<TextUnit> parse(const std::string &text);

// The unit cut after every ".", "!", "?" or "…" that a single space follows.
std::vector<TextUnit> sentences(const TextUnit &unit);

std::string join(const std::vector<TextUnit> &units);

} // namespace TextUnits

} // namespace plumet
