// The reader of a version's tree as git lists it ("ls-tree -r -z", with
// "-l" the sizes too), whose paths are the sender's: every entry it keeps is
// a book path, and a version holding anything else is refused.

#include "History/Git/GitTree.hpp"
#include "History/VersionFiles.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::string_view listing(reinterpret_cast<const char *>(data), size);
    try {
        plumet::GitTree tree = plumet::GitTree::read(listing, "0123abcd");
        for (const auto &[path, entry] : tree.entries) {
            if (!plumet::VersionFiles::isBookPath(path) || entry.mode.empty() ||
                entry.object.empty())
                std::abort();
        }
    } catch (const plumet::VersionRefused &refused) {
        // The message quotes the path, never at length.
        if (refused.message().size() > 1200)
            std::abort();
    }
    return 0;
}
