#include "History/Git/GitTree.hpp"

#include "Base/ReceivedLimits.hpp"
#include "Base/Unicode.hpp"
#include "History/Git/GitProgram.hpp"
#include "History/VersionFiles.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <system_error>
#include <vector>

namespace plumet {

static std::string_view nextField(std::string_view &fields) {
    auto blank = fields.find(' ');
    std::string_view field = fields.substr(0, blank);
    fields.remove_prefix(blank == std::string_view::npos ? fields.size() : blank + 1);
    return field;
}

// "<mode> <type> <object>" and, when listed with "-l", the size right
// after the blanks that pad it ("-" for what is no file, "BAD" for a blob git
// does not hold). An entry whose size does not read is still an entry: left
// out, it would read as a file the version does not hold.
static std::optional<GitTree::Entry> fieldsOf(std::string_view fields) {
    std::string_view mode = nextField(fields), type = nextField(fields), object = nextField(fields);
    if (mode.empty() || type.empty() || object.empty())
        return std::nullopt;
    GitTree::Entry entry{std::string(mode), std::string(object), std::nullopt};
    std::string_view size = fields.substr(std::min(fields.find_first_not_of(' '), fields.size()));
    if (size.empty() != fields.empty())
        return std::nullopt;
    if (size.empty() || size == "-")
        return entry;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), value);
    if (error == std::errc() && end == size.data() + size.size())
        entry.size = value;
    return entry;
}

GitTree GitTree::read(std::string_view listing, std::string_view versionID) {
    GitTree tree;
    std::size_t lines = 0;
    while (!listing.empty()) {
        if (++lines > ReceivedLimits::mostVersionFiles)
            throw VersionFiles::tooManyFiles(versionID);
        auto end = listing.find('\0');
        std::string_view line = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        auto tab = line.find('\t');
        std::optional<Entry> entry =
            tab == std::string_view::npos ? std::nullopt : fieldsOf(line.substr(0, tab));
        if (!entry) {
            tree.whole = false;
            continue;
        }
        std::string_view path = line.substr(tab + 1);
        if (!VersionFiles::isBookPath(path))
            throw VersionFiles::notABookPath(versionID, path);
        if (!Unicode::isValidUTF8(path)) {
            tree.notUTF8.emplace_back(std::string(path), std::move(*entry));
            tree.whole = false;
            continue;
        }
        // A path listed twice is no tree git writes: which entry a checkout
        // takes is git's to tell.
        if (!tree.entries.emplace(std::string(path), std::move(*entry)).second)
            tree.whole = false;
    }
    return tree;
}

GitTree GitTree::list(const GitProgram &program, const std::string &versionID) {
    const std::vector<std::string> arguments{"ls-tree", "-r", "-l", "-z", versionID};
    const std::string what = "version " + std::string(Unicode::firstGraphemes(versionID, 8));
    GitProgram::Result result;
    try {
        result = program.run(arguments, std::nullopt, ReceivedLimits::largestVersionListing);
    } catch (const std::system_error &error) {
        throw program.unreadable(what, "git: " + error.code().message());
    }
    if (result.outputCut)
        throw VersionFiles::tooManyFiles(versionID);
    // A listing git broke off is no version's files: taken for them, the
    // files it left out would read as removed.
    if (!result.succeeded)
        throw program.unreadable(what, arguments, result);
    return read(result.output, versionID);
}

} // namespace plumet
