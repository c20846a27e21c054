// What git reads of a received repository before it looks at the book: its
// refs, which it reads whole whatever their size, its repository-wide ignore
// and attributes files, which it reads whole too, and the paths its index
// lists, which it takes as they stand: "status", "add -A" and "commit -a"
// look at each one relative to the book folder and read what they find
// there into the next version. A path git would never list itself ("../…",
// an absolute one, one into ".git") is how a crafted index makes git read a
// file outside the book into its history.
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

static void refuseLongFiles(const fs::path &dotGit) {
    const std::string remedy =
        "Remove that file, or the book's .git folder to start a new history.";
    std::vector<fs::path> refs = {dotGit / "HEAD"};
    std::error_code error;
    for (fs::recursive_directory_iterator it(dotGit / "refs", error), end; !error && it != end;
         it.increment(error))
        refs.push_back(it->path());
    for (const fs::path &ref : refs)
        if (isLarger(ref, GitRefs::largestRef))
            refuse(".git/" + ref.lexically_relative(dotGit).string() +
                       " is longer than any ref git writes.",
                   remedy);
    for (const char *rules : {"info/exclude", "info/attributes"})
        if (isLarger(dotGit / rules, GitRuleFiles::largestRuleFile))
            refuse(std::string(".git/") + rules + " is longer than any such file (" +
                       std::to_string(GitRuleFiles::largestRuleFile >> 20) + " MB).",
                   remedy);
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
