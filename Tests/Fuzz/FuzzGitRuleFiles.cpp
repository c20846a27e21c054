// The reader of git's ignore, attributes and settings files in a received
// book and its repository, which tells whether any of them may change what
// git sees of the book's files. A comment or a blank line added never makes
// a file of patterns hold one, and a word is found in any letter case.

#include "History/GitRuleFiles.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    bool patterns = plumet::GitRuleFiles::hasPatterns(text);
    std::string commented = std::string(text) + "\n# a comment\n \t\r\n";
    if (plumet::GitRuleFiles::hasPatterns(commented) != patterns)
        std::abort();

    bool named = plumet::GitRuleFiles::mentions(text, {"excludesfile", "include"});
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    if (plumet::GitRuleFiles::mentions(upper, {"excludesfile", "include"}) != named)
        std::abort();
    return 0;
}
