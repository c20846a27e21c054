#include "History/Git/GitIndexListing.hpp"

#include "Base/ReceivedLimits.hpp"
#include "Base/Unicode.hpp"
#include "History/Git/GitProgram.hpp"
#include "History/Git/Received/GitSettings.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <tuple>

namespace plumet {

namespace {

// The marks of an entry as git keeps them in memory, and lists them as its
// "flags".
constexpr std::uint32_t assumeValidFlag = 0x8000;
constexpr std::uint32_t intentToAddFlag = std::uint32_t(1) << 29;
constexpr std::uint32_t skipWorktreeFlag = std::uint32_t(1) << 30;

constexpr std::string_view modes[] = {"100644", "100755", "120000", "160000", "040000"};

// Reads the listing piece by piece; any piece that is not there leaves it
// failed.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return text_.empty(); }
    bool failed() const { return failed_; }

    // The text before the next `end`, which is passed over.
    std::string_view upTo(char end) {
        std::size_t found = text_.find(end);
        if (found == std::string_view::npos) {
            failed_ = true;
            text_ = {};
            return {};
        }
        std::string_view piece = text_.substr(0, found);
        text_.remove_prefix(found + 1);
        return piece;
    }

    // Passes over `literal`, which must come next.
    void expect(std::string_view literal) {
        if (!text_.starts_with(literal)) {
            failed_ = true;
            text_ = {};
            return;
        }
        text_.remove_prefix(literal.size());
    }

    // The number before the next `end`, in `base`.
    std::uint32_t number(char end, int base = 10) {
        std::string_view digits = upTo(end);
        std::uint32_t value = 0;
        auto [last, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (digits.empty() || error != std::errc() || last != digits.data() + digits.size())
            failed_ = true;
        return value;
    }

  private:
    std::string_view text_;
    bool failed_ = false;
};

bool isHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether git itself writes an entry at `path` into an index: plain names,
// none of them a repository's own folder in any letter case.
bool isPathGitWrites(std::string_view path) {
    std::optional<std::vector<std::string_view>> names = BookPaths::plainNames(path);
    return names && std::none_of(names->begin(), names->end(), [](std::string_view name) {
               return name.size() == 4 && name[0] == '.' && (name[1] | 0x20) == 'g' &&
                      (name[2] | 0x20) == 'i' && (name[3] | 0x20) == 't';
           });
}

// One entry of the listing: "<mode> <id> <stage>\t<path>\0" and git's lines
// of its state.
std::optional<GitIndexFile::Entry> entryAt(Cursor &cursor, std::size_t idSize) {
    GitIndexFile::Entry entry;
    GitIndexFile::StatData &stat = entry.stat;
    entry.mode = std::string(cursor.upTo(' '));
    entry.object = std::string(cursor.upTo(' '));
    entry.stage = cursor.number('\t');
    entry.path = std::string(cursor.upTo('\0'));
    cursor.expect("  ctime: ");
    stat.changedSeconds = cursor.number(':');
    stat.changedNanoseconds = cursor.number('\n');
    cursor.expect("  mtime: ");
    stat.modifiedSeconds = cursor.number(':');
    stat.modifiedNanoseconds = cursor.number('\n');
    cursor.expect("  dev: ");
    stat.device = cursor.number('\t');
    cursor.expect("ino: ");
    stat.inode = cursor.number('\n');
    cursor.expect("  uid: ");
    stat.owner = cursor.number('\t');
    cursor.expect("gid: ");
    stat.group = cursor.number('\n');
    cursor.expect("  size: ");
    stat.size = cursor.number('\t');
    cursor.expect("flags: ");
    const std::uint32_t flags = cursor.number('\n', 16);
    if (cursor.failed() ||
        std::find(std::begin(modes), std::end(modes), entry.mode) == std::end(modes) ||
        entry.object.size() != idSize * 2 || !isHex(entry.object) || entry.stage > 3)
        return std::nullopt;
    entry.assumeValid = flags & assumeValidFlag;
    entry.intentToAdd = flags & intentToAddFlag;
    entry.skipWorktree = flags & skipWorktreeFlag;
    return entry;
}

// The words git wrote on its standard error, on one line, at most a few
// hundred characters of them.
std::string gitsWords(const std::string &errorOutput) {
    std::string words;
    if (!Unicode::isValidUTF8(errorOutput))
        return words;
    std::size_t start = 0;
    while (start < errorOutput.size()) {
        std::size_t end = std::min(errorOutput.find('\n', start), errorOutput.size());
        std::string_view line = std::string_view(errorOutput).substr(start, end - start);
        if (!line.empty()) {
            if (!words.empty())
                words += ' ';
            words += line;
        }
        start = end + 1;
    }
    return std::string(Unicode::firstGraphemes(words, 300));
}

// What the index is, for an author who may never have heard of it.
constexpr std::string_view theIndex =
    "The book's git index (.git/index, git's list of what the next commit holds)";

// The index git keeps could not be read: `what` it is (the end of a
// sentence about it), and what the author can do about it (`remedy`, a
// sentence; empty: nothing to say). Where a sparse checkout is on, the files
// it leaves out of the folder cannot be told without the index, which is why
// nothing was changed; without one, the index is all the step lacks.
CommandError unreadable(const GitProgram &program, const std::string &what,
                        std::string_view remedy) {
    const bool sparse = GitSettings::read(program.root()).flag("core.sparsecheckout", false);
    std::string message = std::string(theIndex) + " " + what + ". " +
                          (sparse ? "Without it, which files the sparse checkout leaves out of "
                                    "the folder cannot be told, so nothing was changed."
                                  : "Nothing was changed.");
    if (!remedy.empty())
        message += " " + std::string(remedy);
    return CommandError(message);
}

// What git does to make a damaged index again, as "git reset" does once it
// has none: from the newest version, the folder's files left as they are
// (and out of it those a sparse checkout leaves out).
constexpr std::string_view madeAgain =
    "git makes it again from the newest version, leaving the folder's files as they are, with "
    "\u201crm .git/index\u201d and then \u201cgit reset\u201d in the book folder; what was "
    "staged in it is lost.";

} // namespace

CommandError GitIndexListing::notReadable(const GitProgram &program, const std::string &why) {
    return unreadable(program, "cannot be read by this user (" + why + ")",
                      "Let this user read and write it again (its owner can, with \u201cchmod "
                      "u+rw .git/index\u201d in the book folder), then try again.");
}

std::optional<std::vector<GitIndexFile::Entry>> GitIndexListing::parse(std::string_view listing,
                                                                       bool sha256) {
    const std::size_t idSize = sha256 ? 32 : 20;
    std::vector<GitIndexFile::Entry> entries;
    Cursor cursor(listing);
    while (!cursor.atEnd()) {
        std::optional<GitIndexFile::Entry> entry = entryAt(cursor, idSize);
        if (!entry)
            return std::nullopt;
        // A folder a sparse index leaves out whole is named with its "/".
        std::string_view path = entry->path;
        if (entry->isSparseFolder()) {
            if (!path.ends_with('/') || !entry->skipWorktree)
                return std::nullopt;
            path.remove_suffix(1);
        }
        if (!isPathGitWrites(path))
            continue;
        // git lists an index it read whole in its own order, each entry
        // once; one it misread (cut short, say) lists what comes.
        if (!entries.empty() && !(std::tie(entries.back().path, entries.back().stage) <
                                  std::tie(entry->path, entry->stage)))
            return std::nullopt;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

GitIndexFile::Index GitIndexListing::list(const GitProgram &program, bool sha256) {
    const std::vector<std::string> arguments = {"ls-files", "--stage", "--debug", "--sparse", "-z"};
    GitProgram::Result result =
        program.run(arguments, std::nullopt, ReceivedLimits::largestIndexListing);
    if (!result.succeeded) {
        std::string words = gitsWords(result.errorOutput);
        throw unreadable(program,
                         "is damaged: git cannot read it either" +
                             (words.empty() ? std::string() : " (\"" + words + "\")"),
                         madeAgain);
    }
    if (result.outputCut)
        throw unreadable(program, "holds more entries than any book's", "");
    std::optional<std::vector<GitIndexFile::Entry>> entries = parse(result.output, sha256);
    if (!entries)
        throw unreadable(program, "is damaged: it does not read as an index, to Talewick or to git",
                         madeAgain);
    GitIndexFile::Index index;
    index.entries = std::move(*entries);
    // Without the index's own time no entry vouches for a file.
    if (std::optional<FileStamp> stamp = FileSystem::stamp(program.root() / ".git" / "index"))
        index.modified = stamp->modified;
    return index;
}

} // namespace plumet
