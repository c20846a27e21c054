#pragma once

#include <string>
#include <utility>
#include <vector>

namespace plumet::testing {

// A change note's text as a writer stores it, built from its fields in
// order ("file" and its "before" and "after", "brings-back", ...), so that
// a test can write what no writer would.
inline std::string noteText(const std::vector<std::pair<std::string, std::string>> &fields) {
    std::string text = "talewick change 1\n";
    for (const auto &[tag, bytes] : fields)
        text += tag + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
    return text;
}

} // namespace plumet::testing
