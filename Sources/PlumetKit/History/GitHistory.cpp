#include "History/GitHistory.hpp"

#include "History/ReceivedRepository.hpp"

#include "Base/Unicode.hpp"
#include "History/GitRefs.hpp"
#include "Model/CommandError.hpp"
#include "Platform/CrashPoint.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Process.hpp"
#include "Storage/BookPaths.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <ranges>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

namespace plumet {

namespace fs = std::filesystem;

// Variables that would point git at another repository, index, object store
// or configuration than the book folder's own.
static constexpr std::string_view scrubbedVariables[] = {
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_INDEX_FILE",
    "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR",
    "GIT_IMPLICIT_WORK_TREE",
    "GIT_NAMESPACE",
    "GIT_PREFIX",
    "GIT_CEILING_DIRECTORIES",
    "GIT_DISCOVERY_ACROSS_FILESYSTEM",
    "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS",
    "GIT_CONFIG_COUNT",
    "GIT_GRAFT_FILE",
    "GIT_REPLACE_REF_BASE",
    "GIT_NO_REPLACE_OBJECTS",
    "GIT_SHALLOW_FILE",
    "GIT_QUARANTINE_PATH",
    "GIT_EXEC_PATH",
    "GIT_TEMPLATE_DIR",
};

// The settings of every git run after the committer's name and address,
// which no file's settings override.
static constexpr std::string_view fixedSettings[] = {
    "commit.gpgsign=false",
    "core.quotepath=off",
    // A book from someone else may bring hooks or an fsmonitor program in its
    // repository: run neither.
    "core.hooksPath=/dev/null",
    "core.fsmonitor=false",
    // Nor check or show signatures, which starts another program.
    "log.showSignature=false",
    // Every file is compared with what the index holds of it.
    "core.ignoreStat=false",
    // The repository's files get the author's usual permissions, never
    // ones that let other users write the history.
    "core.sharedRepository=false",
    // The index as one file, as the marks that hide changes are looked for
    // in it, and no cache of untracked files, whose received copy would be
    // trusted.
    "core.splitIndex=false",
    "core.untrackedCache=false",
};

static bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

static ProcessEnvironment gitEnvironment() {
    auto environment = Process::currentEnvironment();
    for (auto name : scrubbedVariables)
        environment.erase(std::string(name));
    for (auto it = environment.begin(); it != environment.end();) {
        bool numbered =
            startsWith(it->first, "GIT_CONFIG_KEY_") || startsWith(it->first, "GIT_CONFIG_VALUE_");
        it = numbered ? environment.erase(it) : std::next(it);
    }
    environment.insert_or_assign("GIT_TERMINAL_PROMPT", std::string(1, '0'));
    // An empty list of the transports git may use: none, whatever any
    // "protocol.*" setting allows. A book's history never reaches another
    // place; a received repository could ask git to fetch what it lacks
    // through a remote whose address runs a program.
    environment.insert_or_assign("GIT_ALLOW_PROTOCOL", std::string());
    // A received repository's replacement objects would show other versions
    // than those recorded.
    environment.insert_or_assign("GIT_NO_REPLACE_OBJECTS", std::string(1, '1'));
    return environment;
}

// A revision that git would read as an option never reaches it.
static bool isSafeRevision(const std::string &rev) {
    return !rev.empty() && rev.front() != '-' && rev.find('\0') == std::string::npos;
}

static std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The non-empty pieces of a NUL-separated list whose names are UTF-8.
static std::vector<std::string> nameList(const std::string &output) {
    std::vector<std::string> names;
    for (auto &name : splitAt(output, '\0')) {
        if (!name.empty() && Unicode::isValidUTF8(name))
            names.push_back(std::move(name));
    }
    return names;
}

std::string GitHistory::run(const std::vector<std::string> &args, bool allowFail) const {
    return run({}, args, allowFail);
}

std::string GitHistory::runWithInput(const std::vector<std::string> &args, const std::string &input,
                                     bool allowFail) const {
    return run({}, args, allowFail, input);
}

std::string GitHistory::run(const std::vector<std::string> &settings,
                            const std::vector<std::string> &args, bool allowFail,
                            const std::optional<std::string> &input,
                            const ProcessEnvironment &variables) const {
    ProcessRequest request;
    request.program = git_;
    // The book's own repository and folder alone, named: git never looks for
    // a repository in the folders around the book.
    const fs::path folder = fs::absolute(root_);
    request.arguments = {"-C",
                         root_.string(),
                         "--git-dir=" + (folder / ".git").string(),
                         "--work-tree=" + folder.string(),
                         "-c",
                         "user.name=Plumet",
                         "-c",
                         std::string("user.email=") + committerEmail};
    for (std::string_view setting : fixedSettings) {
        request.arguments.emplace_back("-c");
        request.arguments.emplace_back(setting);
    }
    for (const auto &setting : settings) {
        request.arguments.push_back("-c");
        request.arguments.push_back(setting);
    }
    request.arguments.insert(request.arguments.end(), args.begin(), args.end());
    request.environment = gitEnvironment();
    for (const auto &[name, value] : variables)
        request.environment.insert_or_assign(name, value);
    request.input = input;
    auto result = Process::run(request);
    if (result.succeeded() || allowFail)
        return std::move(result.output);
    std::string errorText =
        Unicode::isValidUTF8(result.errorOutput) ? result.errorOutput : std::string();
    // git's conversion errors name the book file, not the rule behind them.
    if (errorText.find("encod") != std::string::npos)
        errorText += encodingRuleNote();
    throw CommandError("git " + (args.empty() ? std::string() : args.front()) + ": " + errorText);
}

void GitHistory::ensureRepo() const {
    std::error_code error;
    if (fs::exists(fs::symlink_status(root_ / ".git", error)))
        return;
    run({"init", "-q", "-b", "main"}, false);
}

void GitHistory::checkReady() const {
    auto lock = root_ / ".git" / "index.lock";
    std::error_code error;
    if (!fs::exists(fs::symlink_status(lock, error)))
        return;
    throw CommandError("The book's version history is locked: git's lock file " + lock.string() +
                       " is in place. A git program may be working on the book, or one was "
                       "stopped half way. When no git program is running on it, delete that "
                       "file and try again.");
}

// The settings of one of the repository's own files, "-z" listed, read as
// a plain file: includes are not followed, nothing is run.
static ProcessResult listSettings(const std::string &git, const fs::path &file,
                                  const std::vector<std::string> &options) {
    ProcessRequest request;
    request.program = git;
    request.arguments = {"-C", "/", "config", "--no-includes", "--file", file.string()};
    request.arguments.insert(request.arguments.end(), options.begin(), options.end());
    request.arguments.insert(request.arguments.end(), {"--list", "-z"});
    request.environment = gitEnvironment();
    return Process::run(request);
}

void GitHistory::checkRepository() const {
    std::error_code error;
    auto dotGit = root_ / ".git";
    auto status = fs::symlink_status(dotGit, error);
    if (!fs::exists(status))
        return;
    if (!fs::is_directory(status))
        ReceivedRepository::refuse(".git is not a folder but points to a repository elsewhere.");
    // Where git would find settings, objects or a working folder of another
    // repository.
    for (const char *elsewhere : {"commondir", "objects/info/alternates"}) {
        if (fs::exists(fs::symlink_status(dotGit / elsewhere, error)))
            ReceivedRepository::refuse(std::string(".git/") + elsewhere +
                                       " leads to another repository.");
    }
    ReceivedRepository::refuseMisleadingEntries(root_, privateFolder());
    for (const char *file : {"config", "config.worktree"}) {
        if (!fs::exists(fs::symlink_status(dotGit / file, error)))
            continue;
        auto result = listSettings(git_, dotGit / file, {"--name-only"});
        if (!result.succeeded())
            ReceivedRepository::refuse(std::string("its settings in .git/") + file +
                                       " cannot be read.");
        for (const auto &name : nameList(result.output)) {
            if (auto refusal = ReceivedRepository::settingRefusal(name))
                ReceivedRepository::refuse("its setting " + name + " (in .git/" + file + ") " +
                                           *refusal);
        }
    }
}

bool GitHistory::isUsable() const {
    // git judges whose repository it is only when it finds it itself: here
    // it looks in the book folder and, with the folder around it as a
    // ceiling, nowhere else. Every other call names the repository.
    fs::path folder = fs::absolute(root_).lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    ProcessRequest request;
    request.program = git_;
    request.arguments = {"-C", root_.string(), "rev-parse", "--git-dir"};
    request.environment = gitEnvironment();
    request.environment.insert_or_assign("GIT_CEILING_DIRECTORIES", folder.parent_path().string());
    try {
        auto result = Process::run(request);
        return result.succeeded() && result.output == ".git\n";
    } catch (const std::exception &) {
        return false;
    }
}

// A repository declares the format it needs in its settings: version 0, or
// version 1 with the extensions it uses. A reader that does not know the
// version or one of the extensions must not touch it.
static bool declaresNewerFormat(const std::string &settings) {
    long version = 0;
    bool extensions = false;
    for (const auto &entry : splitAt(settings, '\0')) {
        auto newline = entry.find('\n');
        std::string name = entry.substr(0, newline);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (name.starts_with("extensions."))
            extensions = true;
        if (name != "core.repositoryformatversion" || newline == std::string::npos)
            continue;
        std::string_view value = std::string_view(entry).substr(newline + 1);
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), version);
        if (error != std::errc() || end != value.data() + value.size())
            version = 0;
    }
    return version > 1 || (version == 1 && extensions);
}

void GitHistory::refuseUnreadableFormat() const {
    auto config = root_ / ".git" / "config";
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(config, error)))
        return;
    auto settings = listSettings(git_, config, {});
    if (!settings.succeeded() || !declaresNewerFormat(settings.output))
        return;
    std::string reason;
    try {
        run({"rev-parse", "--git-dir"}, false);
        return;
    } catch (const CommandError &refused) {
        reason = refused.message();
    }
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    throw CommandError("This book's git repository is in a format that the git on this computer "
                       "cannot read (" +
                       reason +
                       "). Its versions stay as they are and no other history is started "
                       "beside them: open the book with a newer git, or remove the book's .git "
                       "folder to start a new history.");
}

// git's automatic upkeep packs the loose objects once about 6,700 have
// gathered ("gc.auto"), which it estimates from the one object folder "17"
// holding more than 6,700 / 256 of them, and merges packs once there are more
// than 50 ("gc.autoPackLimit").
static constexpr std::size_t looseObjectsInOneFolder = 27;
static constexpr std::size_t packLimit = 50;

static std::size_t countEntries(const fs::path &folder,
                                const std::function<bool(const std::string &)> &counts) {
    std::size_t count = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (counts(it->path().filename().string()))
            ++count;
    }
    return count;
}

static bool isHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether git's own test would find upkeep to do. Otherwise the upkeep that
// every commit starts by default is one more process that looks and does
// nothing. A ".git" that is not a folder of our own making is left to git.
static bool upkeepMayBeDue(const fs::path &root) {
    std::error_code error;
    auto objects = root / ".git" / "objects";
    if (!fs::is_directory(fs::symlink_status(root / ".git", error)))
        return true;
    auto loose = countEntries(objects / "17", [](const std::string &name) {
        // The rest of a SHA-1 or a SHA-256 object name.
        return (name.size() == 38 || name.size() == 62) && isHex(name);
    });
    if (loose > looseObjectsInOneFolder)
        return true;
    auto packs = countEntries(objects / "pack", [](const std::string &name) {
        return name.size() > 5 && name.ends_with(".pack");
    });
    return packs > packLimit;
}

// Whether a map's keys are the paths of `paths` (another map's keys, or a
// set), in order. Written out rather than as key views, which the clang of
// the fuzz build cannot compare.
static const std::string &pathOf(const std::string &path) { return path; }
static const std::string &pathOf(const std::pair<const std::string, std::string> &entry) {
    return entry.first;
}
static bool sameKeys(const std::map<std::string, std::string> &files, const auto &paths) {
    return std::equal(
        files.begin(), files.end(), paths.begin(), paths.end(),
        [](const auto &file, const auto &path) { return file.first == pathOf(path); });
}

std::optional<Version> GitHistory::commit(const std::string &message) {
    return commitBook(message, {});
}

// Each path literally (no pattern, no magic), one after another with a NUL.
static std::string literalPathspecs(const std::vector<std::string> &paths) {
    std::string list;
    for (const auto &path : paths) {
        list += ":(literal)";
        list += path;
        list += '\0';
    }
    return list;
}

std::optional<Version> GitHistory::commitBook(const std::string &message,
                                              const std::vector<std::string> &bookFiles) {
    ensureRepo();
    std::optional<FolderState> before = folderState();
    settle(before);
    // A folder that held the newest version alone, with no file new since and
    // the same rules for what git sees, holds only files git tracks (or
    // ignores): "commit -a" then takes in all that "add -A" would, in one run
    // of git instead of two. An ignore file of any folder written again may
    // have stopped hiding a file that was there all along.
    bool onlyTracked = before && clean_ && before->head == clean_->head &&
                       before->settings == clean_->settings && before->rules() == clean_->rules() &&
                       sameKeys(before->files, clean_->files) &&
                       (bookFiles.empty() || !mayIgnore(bookFiles));
    if (onlyTracked && before->files == clean_->files)
        return std::nullopt;
    clean_.reset();
    if (onlyTracked) {
        auto made = makeCommit(message, {"-a"});
        if (made)
            rememberClean(before);
        return made;
    }
    // Told to, "add" names every path whose staged contents it changed. When
    // it names none, the index may still differ from the newest version (a
    // commit that failed, an "add" by hand): only then is the status asked.
    // A refused commit would leave its message in ".git" although nothing
    // changed, so it is not tried as the test.
    // Objects are stored without compression: a book is mostly pictures,
    // which compression does not shrink, and compressing them makes taking
    // in a book of pictures several times slower. Packing compresses anyway.
    bool staged = !run({"core.looseCompression=0"}, {"add", "-A", "--verbose"}, false).empty();
    // Forcing them in is one more run of git, so it is left out where no
    // ignore rule can touch them.
    if (!bookFiles.empty() && mayIgnore(bookFiles)) {
        staged = !run({"core.looseCompression=0"},
                      {"add", "-f", "--verbose", "--pathspec-from-file=-", "--pathspec-file-nul"},
                      false, literalPathspecs(bookFiles))
                      .empty() ||
                 staged;
    }
    if (!staged && !mayHaveChanges())
        return std::nullopt;
    auto made = makeCommit(message, {});
    // Everything "add -A" could see is in the new version.
    if (made)
        rememberClean(before);
    return made;
}

std::optional<Version> GitHistory::commitRestored(const std::string &message) {
    std::optional<Restored> restored = std::exchange(restored_, std::nullopt);
    auto made = makeCommit(message, {"-a"});
    // "-a" takes in no file new to git: the folder is clean after it only when
    // it holds no file but those the restore accounted for.
    if (made && restored && sameKeys(restored->state.files, restored->files))
        rememberClean(restored->state);
    return made;
}

// A date as git reads it: seconds since 1970 and the local offset from UTC,
// the one git would record itself.
static std::string gitDate(std::time_t seconds) {
    std::tm local{};
    long offset = localtime_r(&seconds, &local) ? local.tm_gmtoff : 0;
    long minutes = (offset < 0 ? -offset : offset) / 60;
    std::string date = "@";
    date += std::to_string(seconds);
    date += offset < 0 ? " -" : " +";
    for (long part : {minutes / 60, minutes % 60}) {
        if (part < 10)
            date += '0';
        date += std::to_string(part);
    }
    return date;
}

std::optional<Version> GitHistory::makeCommit(const std::string &message,
                                              const std::vector<std::string> &options) {
    // Uncompressed, as "add" stores them: "-a" stores the files it takes in.
    std::vector<std::string> settings = {"core.looseCompression=0"};
    if (!upkeepMayBeDue(root_))
        settings.insert(settings.end(), {"gc.auto=0", "maintenance.auto=false"});
    // An empty message must not fail after the book has been saved.
    std::vector<std::string> args = {"commit", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--allow-empty-message", "-m", message});
    // The newest version before, which the new one goes on top of.
    std::optional<std::string> parent = headID();
    // Dated here, the new version needs no reading back; a date the caller's
    // environment sets is git's to use.
    std::optional<std::time_t> date;
    ProcessEnvironment dates;
    if (!std::getenv("GIT_COMMITTER_DATE") && !std::getenv("GIT_AUTHOR_DATE")) {
        date = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        dates = {{"GIT_AUTHOR_DATE", gitDate(*date)}, {"GIT_COMMITTER_DATE", gitDate(*date)}};
    }
    try {
        run(settings, args, false, std::nullopt, dates);
    } catch (const CommandError &) {
        // Staging that came back to the newest version's contents leaves
        // nothing to commit, which git refuses: that is no failure.
        if (!mayHaveChanges())
            return std::nullopt;
        throw;
    }
    auto made = committed(message, date);
    if (made)
        listCommitted(*made, parent);
    return made;
}

void GitHistory::listCommitted(const Version &made, const std::optional<std::string> &parent) {
    if (!listed_ || !parent || listed_->versions.front().id != *parent)
        return;
    // A line of the record: "<from> <to> <committer> <date>\t<what>\n".
    constexpr std::size_t recordEnd = 4096;
    auto tail = FileSystem::readRegularFileEnd(root_ / ".git" / "logs" / "HEAD", recordEnd);
    std::string move = *parent + " " + made.id + " ";
    bool moved = false;
    if (tail && tail->ends_with('\n')) {
        auto start = tail->rfind('\n', tail->size() - 2);
        if (start != std::string::npos)
            moved = tail->compare(start + 1, move.size(), move) == 0;
        else if (tail->size() < recordEnd)
            moved = tail->starts_with(move);
    }
    if (!moved) {
        listed_.reset();
        return;
    }
    listed_->versions.insert(listed_->versions.begin(), made);
    if (listed_->versions.size() > undoWindow) {
        listed_->versions.pop_back();
        listed_->whole = false;
    }
}

// git lists as a version's subject its message's first paragraph, its lines
// joined by blanks and stripped of the blanks at their ends: a message of
// one line of UTF-8, without control characters and without a blank at
// either end, is its own subject.
static bool isOwnSubject(const std::string &message) {
    if (message.empty() || message.front() == ' ' || message.back() == ' ' ||
        !Unicode::isValidUTF8(message))
        return false;
    return std::none_of(message.begin(), message.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::optional<Version> GitHistory::committed(const std::string &message,
                                             const std::optional<std::time_t> &date) const {
    if (date && isOwnSubject(message)) {
        if (auto id = headID())
            return Version{*id, std::chrono::system_clock::from_time_t(*date), message};
    }
    auto newest = log(1);
    if (newest.empty())
        return std::nullopt;
    return newest.front();
}

std::optional<std::string> GitHistory::headID() const { return GitRefs::headID(root_ / ".git"); }

// The short status lists staged, changed, removed and new files alike, so it
// is empty exactly when "add -A" followed by a commit would record nothing.
// A status that cannot be had counts as a change: the commit then reports.
bool GitHistory::mayHaveChanges() const {
    std::optional<FolderState> before = folderState();
    if (before && clean_ && *before == *clean_)
        return false;
    clean_.reset();
    settle(before);
    try {
        bool changed = !run({"status", "--porcelain"}, false).empty();
        if (!changed)
            rememberClean(before);
        return changed;
    } catch (const std::exception &) {
        return true;
    }
}

static std::optional<Version> parseLogLine(const std::string &line) {
    auto parts = splitAt(line, '\x1f');
    if (parts.size() < 3)
        return std::nullopt;
    const auto &seconds = parts[1];
    long long value = 0;
    auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    if (error != std::errc() || end != seconds.data() + seconds.size() ||
        !isVersionDate(double(value)))
        return std::nullopt;
    Version version;
    version.id = parts[0];
    version.date = std::chrono::system_clock::time_point(std::chrono::seconds(value));
    version.message = parts[2];
    return version;
}

std::vector<Version> GitHistory::log(std::size_t limit) const {
    std::vector<Version> versions;
    if (limit == 0)
        return versions;
    std::optional<std::string> head = headID();
    if (head && listed_ && listed_->versions.front().id == *head &&
        (listed_->whole || limit <= listed_->versions.size())) {
        auto count = std::min(limit, listed_->versions.size());
        return {listed_->versions.begin(),
                listed_->versions.begin() + static_cast<std::ptrdiff_t>(count)};
    }
    std::string output;
    try {
        output = run({"log", "-n", std::to_string(limit), "--format=%H%x1f%ct%x1f%s"}, true);
    } catch (const std::exception &) {
        return versions;
    }
    if (!Unicode::isValidUTF8(output))
        return versions;
    std::size_t lines = 0;
    for (const auto &line : splitAt(output, '\n')) {
        if (line.empty())
            continue;
        ++lines;
        if (auto version = parseLogLine(line))
            versions.push_back(std::move(*version));
    }
    // Kept only when HEAD did not move while git listed them.
    if (head && !versions.empty() && versions.front().id == *head)
        listed_ = Listed{versions, lines < limit};
    return versions;
}

std::unique_ptr<BookSource> GitHistory::source(const std::string &versionID) const {
    return std::make_unique<GitSource>(*this, versionID);
}

void GitHistory::storeAhead(const std::vector<std::string> &files) const {
    if (files.empty())
        return;
    std::vector<std::string> args = {"hash-object", "-w", "--"};
    args.insert(args.end(), files.begin(), files.end());
    try {
        run({"core.looseCompression=0"}, args, true);
    } catch (const std::exception &) {
    }
}

void GitHistory::unstage() const {
    try {
        run({"read-tree", "HEAD"}, true);
    } catch (const std::exception &) {
    }
}

// A revision's tree as git lists it, every path judged; absent when git
// cannot list it (an unknown revision).
static std::optional<GitTree> listTree(const GitHistory &history, const std::string &rev,
                                       bool sizes = false) {
    if (!isSafeRevision(rev))
        return std::nullopt;
    std::string listing;
    try {
        listing = sizes ? history.run({"ls-tree", "-r", "-l", "-z", rev}, false)
                        : history.run({"ls-tree", "-r", "-z", rev}, false);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return GitTree::read(listing, rev);
}

std::map<std::string, std::string> GitHistory::contents(const std::string &versionID) const {
    std::map<std::string, std::string> objects;
    if (std::optional<GitTree> tree = listTree(*this, versionID)) {
        for (auto &[path, entry] : tree->entries)
            if (entry.isFile())
                objects.emplace_hint(objects.end(), path, std::move(entry.object));
    }
    return objects;
}

fs::path GitHistory::privateFolder() const { return root_ / ".git" / "plumet-writing"; }

fs::path GitHistory::makePrivateFolder() const {
    ensureRepo();
    // Only the last step is made: a ".git" that is gone is git's to make.
    auto folder = privateFolder();
    fs::create_directory(folder);
    return folder;
}

std::vector<std::string> GitHistory::listAll(const std::string &rev) const {
    std::vector<std::string> paths;
    if (std::optional<GitTree> tree = listTree(*this, rev)) {
        for (const auto &[path, entry] : tree->entries)
            paths.push_back(path);
    }
    return paths;
}

void GitHistory::restoreFiles(const std::string &versionID,
                              const std::optional<std::string> &base) {
    if (!isSafeRevision(versionID))
        throw CommandError("No version " + versionID + ".");
    // Which files go (and which come) is told from the two versions' lists,
    // read while the folder is stamped, and judged before the checkout
    // writes the first file.
    std::string from = base.value_or("HEAD");
    auto list = [this](const std::string &rev) {
        return std::async(std::launch::async, [this, &rev] { return listTree(*this, rev, true); });
    };
    auto wasListing = list(from);
    auto targetListing = list(versionID);
    std::optional<FolderState> start = folderState();
    bool startsClean = start && clean_ && *start == *clean_;
    clean_.reset();
    restored_.reset();
    std::optional<GitTree> target = targetListing.get();
    std::optional<GitTree> was = wasListing.get();
    std::vector<std::pair<char, std::string>> changes;
    // No file is written, replaced or removed that is larger than any of its
    // kind: a recovery that puts the restore back reads each one.
    auto refuseLarge = [](const std::string &version, const std::string &path,
                          const GitTree::Entry &entry) {
        if (entry.size && *entry.size > VersionFiles::largest(path))
            throw VersionFiles::tooLarge(version, path, *entry.size);
    };
    if (was && target) {
        for (const auto &[path, entry] : was->entries) {
            auto found = target->entries.find(path);
            if (found == target->entries.end())
                changes.emplace_back('D', path);
            if (found == target->entries.end() || found->second.object != entry.object)
                refuseLarge(from, path, entry);
        }
        for (const auto &[path, entry] : target->entries) {
            auto found = was->entries.find(path);
            if (found != was->entries.end() && found->second.object == entry.object &&
                found->second.mode == entry.mode)
                continue;
            changes.emplace_back(found == was->entries.end() ? 'A' : 'M', path);
            refuseLarge(versionID, path, entry);
        }
    }
    // A revision git cannot list fails in the checkout, with git's reason.
    run({"checkout", versionID, "--", "."}, false);
    bool whole = was && target && was->whole && target->whole;
    // A folder that held the newest version alone holds its files after the
    // restore, without those removed and with those the version adds.
    std::optional<std::set<std::string>> left;
    if (startsClean && whole) {
        left.emplace();
        for (const auto &[path, stamp] : start->files)
            left->insert(path);
    }
    for (const auto &[status, path] : changes) {
        if (status != 'D') {
            if (left && status == 'A')
                left->insert(path);
            continue;
        }
        // Nothing is deleted through a link out of the book.
        if (BookPaths::linkOut(root_, fs::path(path).parent_path()))
            continue;
        std::error_code error;
        CrashPoint::reached();
        fs::remove(root_ / path, error);
        if (left && !error)
            left->erase(path);
    }
    if (!left)
        return;
    // An ignore or attributes file the restore added, removed or wrote again
    // may change what git sees of files it did not touch.
    if (std::ranges::any_of(changes,
                            [](const auto &change) { return FolderState::isRules(change.second); }))
        return;
    std::optional<FolderState> now = folderState();
    settle(now);
    if (now && now->rules() == start->rules())
        restored_ = Restored{std::move(*left), std::move(*now)};
}

GitHistory::GitSource::Tree &GitHistory::GitSource::tree() const {
    if (refused_)
        throw *refused_;
    if (tree_)
        return *tree_;
    try {
        std::optional<GitTree> files = listTree(GitHistory(root_, git_), rev_, true);
        tree_.emplace(Tree{files ? std::move(*files) : GitTree{}, std::nullopt});
    } catch (const VersionRefused &refused) {
        refused_ = refused;
        throw;
    }
    return *tree_;
}

static bool isYAML(std::string_view path) {
    return path.size() > 5 && path.substr(path.size() - 5) == ".yaml";
}

// One `cat-file --batch` for every YAML file of the tree, each object asked
// for once: it answers each object id with "<id> <type> <size>\n", the
// bytes and "\n". Their sizes are known from the tree: a version whose YAML
// files together are larger than any book's is refused before any is read.
void GitHistory::GitSource::readYAML(Tree &tree) const {
    std::uint64_t total = 0;
    std::set<std::string> objects;
    for (const auto &[path, entry] : tree.files.entries) {
        if (!isYAML(path) || !entry.size)
            continue;
        if (*entry.size > VersionFiles::largest(path))
            throw VersionFiles::tooLarge(rev_, path, *entry.size);
        total += *entry.size;
        objects.insert(entry.object);
    }
    if (total > VersionFiles::largestBook)
        throw VersionFiles::bookTooLarge(rev_);
    tree.yaml.emplace();
    if (objects.empty())
        return;
    std::string request;
    for (const std::string &object : objects)
        request += object + "\n";
    std::string answer;
    try {
        answer = GitHistory(root_, git_).runWithInput({"cat-file", "--batch"}, request, true);
    } catch (const std::exception &) {
        return;
    }
    std::size_t at = 0;
    for (const std::string &object : objects) {
        std::size_t lineEnd = answer.find('\n', at);
        if (lineEnd == std::string::npos)
            return;
        std::vector<std::string> header =
            splitAt(std::string_view(answer).substr(at, lineEnd - at), ' ');
        at = lineEnd + 1;
        if (header.size() != 3) // "<id> missing": nothing follows
            continue;
        std::size_t size = 0;
        auto [end, error] =
            std::from_chars(header[2].data(), header[2].data() + header[2].size(), size);
        if (error != std::errc() || end != header[2].data() + header[2].size() ||
            size > answer.size() - at)
            return;
        if (header[1] == "blob" && header[0] == object)
            tree.yaml->emplace(object, answer.substr(at, size));
        at += size + 1;
    }
}

std::optional<std::string> GitHistory::GitSource::data(const std::string &path) const {
    Tree &files = tree();
    auto found = files.files.entries.find(path);
    if (found == files.files.entries.end() || !found->second.size)
        return std::nullopt;
    const GitTree::Entry &entry = found->second;
    if (*entry.size > VersionFiles::largest(path))
        throw VersionFiles::tooLarge(rev_, path, *entry.size);
    if (isYAML(path)) {
        if (!files.yaml)
            readYAML(files);
        if (auto read = files.yaml->find(entry.object); read != files.yaml->end())
            return read->second;
    }
    try {
        std::string bytes = GitHistory(root_, git_).run({"cat-file", "blob", entry.object}, false);
        // What the tree said of the object is what was read, or nothing is.
        if (bytes.size() != *entry.size)
            return std::nullopt;
        return bytes;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::vector<std::string> GitHistory::GitSource::list(const std::string &path) const {
    std::string prefix = path.empty() ? std::string() : path + "/";
    std::vector<std::string> names;
    const auto &entries = tree().files.entries;
    for (auto it = entries.lower_bound(prefix);
         it != entries.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        std::string name = it->first.substr(prefix.size());
        name = name.substr(0, name.find('/'));
        if (!name.empty() && (names.empty() || names.back() != name))
            names.push_back(std::move(name));
    }
    return names;
}

} // namespace plumet
