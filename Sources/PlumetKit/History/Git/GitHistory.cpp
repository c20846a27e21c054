// The git history's own state and what it reads: the repository made and
// held, the versions listed, a version's files.
#include "History/Git/GitHistory.hpp"

#include "Base/ReceivedLimits.hpp"
#include "Base/Unicode.hpp"
#include "History/Git/GitInProgress.hpp"
#include "History/Git/Received/GitSettings.hpp"
#include "History/Git/Received/ReceivedRepository.hpp"
#include "Model/CommandError.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

GitHistory::GitHistory(fs::path root, std::string git)
    : root_(std::move(root)), program_(std::move(git), root_), cache_(root_) {}

bool GitHistory::hasRepository(const fs::path &root) {
    std::error_code error;
    return fs::exists(fs::symlink_status(root / ".git", error));
}

void GitHistory::ensureRepo() const {
    if (hasRepository(root_))
        return;
    program_.output({"init", "-q", "-b", "main"});
}

void GitHistory::checkRepository() const {
    ReceivedRepository::judge(root_, privateFolder(), git());
}

fs::path GitHistory::privateFolder() const { return root_ / ".git" / "plumet-writing"; }

fs::path GitHistory::makePrivateFolder() const {
    ensureRepo();
    // Only the last step is made: a ".git" that is gone is git's to make.
    auto folder = privateFolder();
    fs::create_directory(folder);
    return folder;
}

std::vector<fs::path> GitHistory::storeFolders() const { return {".git"}; }

// --- Holding the repository --------------------------------------------------

void GitHistory::checkReady() const {
    const fs::path dotGit = root_ / ".git";
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(dotGit, error)))
        return;
    GitIndexLock::waitUntilFree(dotGit, privateFolder());
    if (std::optional<std::string> refusal = workUnderWay(root_))
        throw CommandError(*refusal);
}

std::optional<std::string> GitHistory::workUnderWay(const fs::path &root) {
    const fs::path dotGit = root / ".git";
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(dotGit, error)))
        return std::nullopt;
    std::optional<GitIndexFile::Index> index =
        GitIndexFile::read(dotGit, GitSettings::read(root).sha256());
    return GitInProgress::refusal(dotGit, index ? &*index : nullptr);
}

// One hold of the step's index lock; the lock goes with the last.
class GitHistory::IndexHold : public StoreHold {
  public:
    explicit IndexHold(std::shared_ptr<StepLock> step) : step_(std::move(step)) {}

  private:
    std::shared_ptr<StepLock> step_;
};

std::unique_ptr<BookHistory::StoreHold> GitHistory::holdStore() {
    ensureRepo();
    std::shared_ptr<StepLock> step = step_.lock();
    if (!step) {
        step = std::make_shared<StepLock>();
        step->lock = std::make_unique<GitIndexLock>(root_ / ".git", privateFolder());
        step_ = step;
    }
    return std::make_unique<IndexHold>(std::move(step));
}

GitIndexLock &GitHistory::indexLock() const {
    std::shared_ptr<StepLock> step = step_.lock();
    if (!step || !step->lock)
        throw CommandError("The book's version history was not held while a version was made.");
    return *step->lock;
}

GitRepositoryState GitHistory::readRepository(const GitSettings &settings) const {
    const fs::path dotGit = root_ / ".git";
    // A part of a step after one that put its index in place reads the
    // branch under git's lock again, as the step's first part did.
    if (std::shared_ptr<StepLock> step = step_.lock();
        step && !(step->lock && step->lock->held())) {
        step->lock.reset();
        step->lock = std::make_unique<GitIndexLock>(dotGit, privateFolder());
    }
    GitRepositoryState repository;
    repository.index = GitRepositoryState::readIndex(program_, settings.sha256());
    if (std::optional<std::string> refusal =
            GitInProgress::refusal(dotGit, repository.index ? &*repository.index : nullptr))
        throw CommandError(*refusal);
    std::optional<GitRefs::Head> head = GitRefs::head(dotGit);
    if (!head)
        throw CommandError("The book's git repository names its newest version (.git/HEAD) "
                           "in a way Talewick cannot read, so no version was made.");
    repository.head = *head;
    if (head->id) {
        Listed listed = versionFiles(*head->id, true);
        repository.files = std::move(listed.files);
        repository.lost = std::move(listed.unsized);
    }
    return repository;
}

// --- Listing versions ----------------------------------------------------------

static std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

static std::optional<Version> parseLogLine(std::string_view line) {
    auto parts = splitAt(line, '\x1f');
    if (parts.size() < 3)
        return std::nullopt;
    std::string_view seconds = parts[1];
    long long value = 0;
    auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    if (error != std::errc() || end != seconds.data() + seconds.size() ||
        !isVersionDate(double(value)))
        return std::nullopt;
    return Version{std::string(parts[0]),
                   std::chrono::system_clock::time_point(std::chrono::seconds(value)),
                   std::string(parts[2])};
}

// Whether git's log lists a version with this subject as it stands: one
// line of UTF-8 without control characters (the log's own separators among
// them).
bool GitHistory::listsAsItStands(const std::string &subject) {
    return Unicode::isValidUTF8(subject) &&
           std::none_of(subject.begin(), subject.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::vector<Version> GitHistory::log(std::size_t limit) const {
    std::vector<Version> versions;
    if (limit == 0)
        return versions;
    // No repository, or a branch without a version yet: a history with
    // nothing in it, which git would answer with a failure.
    if (!hasRepository(root_))
        return versions;
    std::optional<GitRefs::Head> read = GitRefs::head(root_ / ".git");
    if (read && !read->id)
        return versions;
    std::optional<std::string> head = read ? read->id : std::nullopt;
    // What lies below a commit never changes: versions listed once are
    // listed again while HEAD still names the newest of them.
    if (head) {
        if (auto listed = cache_.listed(*head, limit))
            return std::move(*listed);
        if (auto recorded = cache_.recorded(*head);
            limit == 1 && recorded && listsAsItStands(recorded->message))
            return {std::move(*recorded)};
    }
    // A subject of gigabytes, which a commit of a few kilobytes can hold,
    // is never taken in whole: the listing ends at the first version whose
    // line goes past what the versions asked for may take.
    constexpr std::size_t mostLines = ReceivedLimits::largestLog / ReceivedLimits::longestLogLine;
    const std::size_t most = std::min(limit, mostLines) * ReceivedLimits::longestLogLine;
    const std::vector<std::string> arguments{"log",
                                             "-n",
                                             std::to_string(limit),
                                             "--no-decorate",
                                             "--encoding=UTF-8",
                                             "--format=%H%x1f%ct%x1f%s"};
    GitProgram::Result listing;
    try {
        listing = program_.run(arguments, std::nullopt, most);
    } catch (const std::system_error &error) {
        throw program_.unreadable("the versions", "git: " + error.code().message());
    }
    // What git listed before it failed (a commit it cannot find, a damaged
    // pack, a git killed) is a history cut short: undo would count from it
    // and the list would end at it, so none of it is taken. Only the limit
    // set here stops git on purpose.
    if (!listing.succeeded && !listing.outputCut)
        throw program_.unreadable("the versions", arguments, listing);
    std::string &output = listing.output;
    // A line cut short is no version's (with no line feed at all, nothing
    // is left).
    if (listing.outputCut)
        output.resize(output.find_last_of('\n') + 1);
    // A subject written in another encoding without saying so (git then
    // hands its bytes on as they are) is listed with the bytes that are no
    // UTF-8 replaced: the version is still one of the history's.
    if (!Unicode::isValidUTF8(output))
        output = Unicode::validUTF8(output);
    std::size_t lines = 0;
    for (std::string_view line : splitAt(output, '\n')) {
        if (line.empty())
            continue;
        ++lines;
        if (auto version = parseLogLine(line))
            versions.push_back(std::move(*version));
    }
    // Kept only when HEAD did not move while git listed them.
    if (head && !versions.empty() && versions.front().id == *head)
        cache_.keepListing(versions, lines < limit && !listing.outputCut);
    return versions;
}

std::optional<Version> GitHistory::readFirstVersion() const {
    // No repository, or a branch without a version yet: no first version,
    // which git would answer with a failure.
    if (!hasRepository(root_))
        return std::nullopt;
    if (std::optional<GitRefs::Head> head = GitRefs::head(root_ / ".git"); head && !head->id)
        return std::nullopt;
    // Only the first parents lead back: a history merged in later (the
    // author's own git may merge one) brings roots of its own, never this
    // book's first version.
    const std::vector<std::string> arguments{
        "log",           "--first-parent",   "--max-parents=0",          "-n",  "1",
        "--no-decorate", "--encoding=UTF-8", "--format=%H%x1f%ct%x1f%s", "HEAD"};
    GitProgram::Result listing;
    try {
        listing = program_.run(arguments, std::nullopt, ReceivedLimits::longestLogLine);
    } catch (const std::system_error &error) {
        throw program_.unreadable("the versions", "git: " + error.code().message());
    }
    if (!listing.succeeded && !listing.outputCut)
        throw program_.unreadable("the versions", arguments, listing);
    if (listing.outputCut || !Unicode::isValidUTF8(listing.output))
        return std::nullopt;
    for (std::string_view line : splitAt(listing.output, '\n')) {
        if (!line.empty())
            return parseLogLine(line);
    }
    return std::nullopt;
}

// --- A version's files -------------------------------------------------------

std::unique_ptr<BookSource> GitHistory::source(const std::string &versionID) const {
    return std::make_unique<GitSource>(*this, versionID);
}

GitHistory::Listed GitHistory::filesOf(GitTree &&tree) {
    Listed listed;
    for (auto &[path, entry] : tree.entries) {
        if (entry.isFile() && !entry.size)
            listed.unsized.insert(path);
        listed.files.emplace(
            path, FolderRecord::File{entry.mode, std::move(entry.object), entry.size.value_or(0)});
    }
    return listed;
}

GitHistory::Listed GitHistory::versionFiles(const std::string &id, bool newest) const {
    if (!GitProgram::isSafeRevision(id))
        throw CommandError("No version " + id + ".");
    if (const Files *known = cache_.files(id)) {
        Listed listed{*known, {}};
        if (newest)
            cache_.keep(id, listed.files, true);
        return listed;
    }
    // A version git cannot list is none a step works from.
    Listed listed = filesOf(GitTree::list(program_, id));
    // A listing that left out a name that is not UTF-8 is still every entry
    // Talewick ever names.
    if (listed.unsized.empty())
        cache_.keep(id, listed.files, newest);
    return listed;
}

std::map<std::string, std::string> GitHistory::contents(const std::string &versionID) const {
    std::map<std::string, std::string> objects;
    // What is no revision, or a folder without a repository, names no
    // version. One git cannot list throws: what it holds is not known.
    if (!GitProgram::isSafeRevision(versionID) || !hasRepository(root_))
        return objects;
    Files files = versionFiles(versionID, false).files;
    // A version no restore would bring back is none to weigh anything
    // against.
    judgeBookFiles(versionID, files);
    GitRepositoryState repository;
    repository.index = GitRepositoryState::readIndex(program_, GitSettings::read(root_).sha256());
    for (auto &[path, file] : files)
        if (GitRepositoryState::isRead(path, file) && !repository.leftOut(root_, path))
            objects.emplace_hint(objects.end(), path, std::move(file.object));
    return objects;
}

} // namespace plumet
