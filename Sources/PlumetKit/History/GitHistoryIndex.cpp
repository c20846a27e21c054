// The paths a received repository's index lists. git takes them as they
// stand: "status", "add -A" and "commit -a" look at each one relative to the
// book folder, read what they find there into the next version, and "add"
// never refuses one already listed. A path git would never list itself
// ("../…", an absolute one, one into ".git") is how a crafted index makes
// git read a file outside the book into its history.
#include "History/GitHistory.hpp"

#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"

#include <algorithm>

namespace plumet {

[[noreturn]] static void refuse(const std::string &why, const std::string &remedy) {
    throw CommandError("This book's git repository cannot keep its history: " + why +
                       " Talewick never lets a received repository reach outside the book. " +
                       remedy);
}

void GitHistory::checkIndex() const {
    std::string listing;
    try {
        listing = run({"ls-files", "-z"}, false);
    } catch (const std::exception &) {
        // An index git cannot read is one it will not act on either.
        return;
    }
    for (std::size_t start = 0; start < listing.size();) {
        std::size_t end = std::min(listing.find('\0', start), listing.size());
        std::string_view path = std::string_view(listing).substr(start, end - start);
        start = end + 1;
        if (!VersionFiles::isBookPath(path))
            refuse("its index (.git/index) lists " + VersionFiles::quoted(path) +
                       ", which is no file of a book.",
                   "Remove .git/index, or the book's .git folder to start a new history.");
    }
}

} // namespace plumet
