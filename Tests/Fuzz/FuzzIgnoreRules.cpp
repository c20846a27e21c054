// The reader and matcher of git's ignore rules, which a received book brings
// in its ".gitignore" files: a NUL cuts the input into the rules and a path.
// Any rules read to an end, every match ends, a pattern always matches the
// text it would match literally when it holds no wildcard, and a comment
// added to the rules changes nothing.

#include "History/Git/IgnoreRules.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char *>(data), size);
    auto nul = input.find('\0');
    std::string_view rules = input.substr(0, nul);
    std::string_view path = nul == std::string_view::npos ? "a/b.txt" : input.substr(nul + 1);
    if (path.size() > 4096)
        return 0;
    for (bool ignoreCase : {false, true}) {
        plumet::IgnoreRules one(ignoreCase);
        one.addFolderRules("", rules);
        plumet::IgnoreRules commented(ignoreCase);
        commented.addFolderRules("", std::string(rules) + "\n# a comment\n");
        for (bool isFolder : {false, true})
            if (one.isIgnored(path, isFolder) != commented.isIgnored(path, isFolder))
                std::abort();
    }
    bool literal = !path.empty() && path.find_first_of("*?[\\") == std::string_view::npos;
    if (literal && !plumet::wildcardMatch(path, path, false))
        std::abort();
    plumet::wildcardMatch(rules.substr(0, 256), path, false);
    return 0;
}
