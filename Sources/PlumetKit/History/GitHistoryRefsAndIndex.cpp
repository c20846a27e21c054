// What git reads of a received repository before it looks at the book: its
// refs (loose and packed, and what a merge stopped half way left), its
// grafts and its repository-wide ignore and attributes files, each of which
// it reads whole whatever its size, and the paths its index lists, which it
// takes as they stand: "status", "add -A" and "commit -a" look at each one
// relative to the book folder and read what they find there into the next
// version. A path git would never list itself ("../…", an absolute one, one
// into ".git") is how a crafted index makes git read a file outside the book
// into its history.
#include "History/GitHistory.hpp"

#include "History/GitRefs.hpp"
#include "History/GitRuleFiles.hpp"
#include "History/VersionFiles.hpp"
#include "Model/CommandError.hpp"

#include <algorithm>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

[[noreturn]] static void refuse(const std::string &why, const std::string &remedy) {
    throw CommandError("This book's git repository cannot keep its history: " + why +
                       " Talewick never lets a received repository reach outside the book or "
                       "read without end. " +
                       remedy);
}

// A file of the repository larger than `largest`, by its size alone.
static bool isLarger(const fs::path &file, std::uintmax_t largest) {
    std::error_code error;
    auto status = fs::symlink_status(file, error);
    if (!fs::is_regular_file(status))
        return false;
    std::uintmax_t size = fs::file_size(file, error);
    return !error && size > largest;
}

// Files of the repository that git reads whole when it works in the book,
// and the longest any repository of a book holds: a ref, the ids a merge
// stopped half way names, a ref for each of thousands of versions, the
// rule files of GitRuleFiles.
struct WholeRead {
    const char *file;
    std::uintmax_t largest;
};
constexpr std::uintmax_t largestIDList = 64 << 10;
constexpr WholeRead wholeReads[] = {
    {"HEAD", GitRefs::largestRef},
    {"ORIG_HEAD", GitRefs::largestRef},
    {"MERGE_HEAD", largestIDList},
    {"CHERRY_PICK_HEAD", largestIDList},
    {"REVERT_HEAD", largestIDList},
    {"packed-refs", std::uintmax_t(64) << 20},
    {"info/grafts", GitRuleFiles::largestRuleFile},
    {"info/exclude", GitRuleFiles::largestRuleFile},
    {"info/attributes", GitRuleFiles::largestRuleFile},
};

static void refuseLongFiles(const fs::path &dotGit) {
    std::vector<WholeRead> files(std::begin(wholeReads), std::end(wholeReads));
    std::vector<std::string> refs;
    std::error_code error;
    for (fs::recursive_directory_iterator it(dotGit / "refs", error), end; !error && it != end;
         it.increment(error))
        refs.push_back(it->path().lexically_relative(dotGit).string());
    for (const std::string &ref : refs)
        files.push_back({ref.c_str(), GitRefs::largestRef});
    for (const WholeRead &read : files)
        if (isLarger(dotGit / read.file, read.largest))
            refuse(std::string(".git/") + read.file + " is longer than any git writes for a book.",
                   "Remove that file, or the book's .git folder to start a new history.");
}

void GitHistory::checkRefsAndIndex() const {
    refuseLongFiles(root_ / ".git");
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
