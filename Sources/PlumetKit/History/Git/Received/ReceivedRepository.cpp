#include "History/Git/Received/ReceivedRepository.hpp"

#include "Base/ReceivedLimits.hpp"
#include "Base/Unicode.hpp"
#include "History/Git/GitProgram.hpp"
#include "History/Git/GitRefs.hpp"
#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/FolderWalk.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

namespace plumet {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const std::string &why, const std::string &remedy) {
    throw CommandError("This book's git repository cannot keep its history: " + why + " " + remedy);
}

std::string lowercased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return lower;
}

// A name or path as a message shows it: bytes that are not UTF-8, and
// control characters, as "\xNN".
std::string shown(std::string_view text) {
    if (Unicode::isValidUTF8(text) && std::none_of(text.begin(), text.end(), [](unsigned char c) {
            return c < 0x20 || c == 0x7f;
        }))
        return std::string(text);
    std::string out;
    constexpr char digits[] = "0123456789abcdef";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
            continue;
        }
        out += "\\x";
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A word as a shell takes it: as it stands when it needs no quotes, in
// single quotes when they do, and as $'...' with "\xNN" escapes when it
// holds bytes no one can type.
std::string shellWord(std::string_view word) {
    bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '_' || c == '-' || c == '/' || c == ':' || c == '=' || c == '@' ||
               c == '+' || c == ',';
    });
    if (plain)
        return std::string(word);
    bool typeable =
        Unicode::isValidUTF8(word) && std::none_of(word.begin(), word.end(), [](unsigned char c) {
            return c < 0x20 || c == 0x7f || c == '\'';
        });
    if (typeable)
        return std::string(1, '\'') + std::string(word) + '\'';
    std::string out = "$'";
    constexpr char digits[] = "0123456789abcdef";
    for (unsigned char c : word) {
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out + "'";
}

// Files of the repository that git reads whole, and the longest any
// repository of a book holds.
std::optional<std::uintmax_t> wholeReadLimit(std::string_view path) {
    if (path == ".git/HEAD" || path.starts_with(".git/refs/"))
        return GitRefs::largestRef;
    if (path == ".git/packed-refs")
        return ReceivedLimits::largestPackedRefs;
    if (path == ".git/shallow" || path == ".git/info/grafts")
        return ReceivedLimits::largestCommitList;
    return std::nullopt;
}

// The first name of a path in ".git", and the rest after it.
std::pair<std::string_view, std::string_view> firstName(std::string_view path) {
    auto slash = path.find('/');
    if (slash == std::string_view::npos)
        return {path, {}};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// Whether git never opens what lies at `path` (from ".git", "/" between
// names), or below it, while Talewick runs it: the repository's objects,
// refs and index commands (GitProgram) and its upkeep (GitUpkeep). A link
// there leads git nowhere, a FIFO keeps nothing waiting, and nothing there
// is looked at. Everywhere else git may read, or write, what an entry leads
// to, and is judged.
bool gitNeverOpens(std::string_view path) {
    auto [top, rest] = firstName(path);
    // Hooks never run: every run sets "core.hooksPath" to /dev/null, so git
    // never looks in the repository's own hooks, often a link to hooks
    // shared between repositories.
    if (top == "hooks")
        return true;
    // git reads "info/exclude", "info/attributes" and "info/sparse-checkout"
    // only to look at or check out the folder's files, which no run does
    // (Talewick's own reader of the ignore rules takes a regular file only).
    // But "info/grafts" gives versions other parents, read whenever git
    // reads a version; and "info" itself as a link would lead it elsewhere.
    if (top == "info")
        return !rest.empty() && rest != "grafts";
    // Read only by the author's own commands: gitweb's description, the
    // message of a commit typed in an editor, the remotes of old, and the
    // merge resolutions rerere keeps (whose pruning the upkeep leaves off).
    if (top == "description" || top == "COMMIT_EDITMSG" || top == "branches" || top == "remotes" ||
        top == "rr-cache")
        return true;
    // Git LFS keeps its own files here, and its filters never run; the
    // repositories of submodules are read only by submodule commands, and a
    // version holds another repository's version as an entry never followed.
    return top == "lfs" || top == "modules";
}

// Everywhere else in ".git" a link is refused: in "objects" (with
// "objects/info/alternates"), "refs", "packed-refs", "HEAD", "shallow",
// "info/grafts", "config", "config.worktree" and "index", which git reads;
// in "logs", for git appends a line to the logs of HEAD and of the branch it
// moves through a link, wherever it leads, and the upkeep reads every log
// for the versions it keeps; in "worktrees", whose HEADs and indexes the
// upkeep reads; and in our private folder, where Talewick itself writes.
void judgeEntries(const fs::path &root, const fs::path &privateFolder) {
    const std::string ours = privateFolder.lexically_relative(root).generic_string();
    auto inOurs = [&](std::string_view path) {
        return path.size() > ours.size() && path.starts_with(ours) && path[ours.size()] == '/';
    };
    const std::string cannot = "Talewick never lets a received repository run programs, reach "
                               "outside the book or keep it waiting.";
    FolderWalk::Visitor visitor;
    visitor.entry = [&](const FolderWalk::Entry &entry) {
        using Kind = FolderWalk::Kind;
        if (gitNeverOpens(entry.path))
            return false;
        std::string path(".git/");
        path += entry.path;
        // A link would have git read or write where it leads. git makes its
        // lock files anew each time, never as links: such a one holds
        // nothing of the repository's.
        if (entry.kind == Kind::link)
            refuse(shown(path) + " is a link.",
                   cannot + (path.ends_with(".lock")
                                 ? " Delete it: git never makes a lock file a link."
                                 : " Put the file it leads to in its place."));
        // A FIFO git would wait on for ever, a device it would read or write
        // (a socket is git's own file-watching daemon's). git never reads
        // our private folder, whose note is judged, and set aside, on its own.
        if ((entry.kind == Kind::fifo || entry.kind == Kind::device) && !inOurs(path))
            refuse(shown(path) + " is a FIFO or a device, not a file.",
                   cannot + " Delete it: git never writes one.");
        if (entry.kind == Kind::file) {
            if (auto limit = wholeReadLimit(path)) {
                auto look = FileSystem::lookAt(entry.folder, std::string(entry.name));
                if (look && static_cast<std::uintmax_t>(look->stamp.size) > *limit)
                    refuse(shown(path) + " is longer than any git writes for a book.",
                           "Talewick never lets a received repository keep git reading without "
                           "end.");
            }
        }
        return entry.kind == Kind::folder;
    };
    visitor.unlisted = [&](const std::string &path, FolderWalk::Unlisted why) {
        // git's own upkeep, the author's or one Talewick started, removes
        // emptied object folders while the look goes on: what is gone holds
        // nothing for git to read.
        if (why == FolderWalk::Unlisted::gone)
            return;
        refuse(shown(std::string(".git/") + path) + (why == FolderWalk::Unlisted::tooDeep
                                                         ? " lies deeper than any folder git makes."
                                                         : " cannot be looked through."),
               "Talewick judges every file git may read before git runs in the book.");
    };
    FolderWalk::walk(root / ".git", visitor);
}

// Extensions of the repository format that this git reads, as its version
// 2.39 knows them: any other, or a format version above 1, is left to git
// to judge.
constexpr std::string_view knownExtensions[] = {"noop",         "noop-v1",        "preciousobjects",
                                                "partialclone", "worktreeconfig", "objectformat"};

bool mayBeUnreadable(const GitSettings &settings) {
    long version = 0;
    if (auto value = settings.value("core.repositoryformatversion"); value && *value) {
        std::string_view text = **value;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
        if (error != std::errc() || end != text.data() + text.size())
            return true;
    }
    if (version > 1)
        return true;
    if (version < 1)
        return false;
    return std::ranges::any_of(settings.repository, [](const GitSettings::Entry &entry) {
        return entry.setting.section() == "extensions" && !entry.setting.subsection() &&
               std::ranges::find(knownExtensions, entry.setting.key()) == std::end(knownExtensions);
    });
}

void judgeFormat(const GitSettings &settings, const fs::path &root, const std::string &git) {
    if (!mayBeUnreadable(settings))
        return;
    GitProgram::Result result = GitProgram(git, root).run({"rev-parse", "--git-dir"});
    if (result.succeeded)
        return;
    std::string reason = Unicode::isValidUTF8(result.errorOutput) ? result.errorOutput : "";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    throw CommandError("This book's git repository is in a format that the git on this computer "
                       "cannot read (" +
                       reason +
                       "). Its versions stay as they are and no other history is started beside "
                       "them: open the book with a newer git.");
}

void judgeSettings(const GitSettings &settings) {
    if (const auto &problem = settings.problem) {
        std::string why = "its settings file " + shown(problem->file) + " " + problem->what + ".";
        std::string remedy = "Talewick reads every settings file git would read before git runs: "
                             "make it a file that git can read to its end, of at most " +
                             std::to_string(GitSettings::largestFile >> 20) + " MB.";
        if (problem->includedBy) {
            GitSettings::Entry entry{*problem->includedBy, problem->includedFrom};
            why = "its setting " + shown(entry.setting.name) + " (in " + shown(entry.file) +
                  ") includes " + shown(problem->file) + ", which " + problem->what + ".";
            remedy = "Remove the setting with: " + ReceivedRepository::removal(entry);
        }
        refuse(why, remedy);
    }
    for (const GitSettings::Entry &entry : settings.repository) {
        if (auto refusal = ReceivedRepository::settingRefusal(entry.setting))
            refuse("its setting " + shown(entry.setting.name) + " (in " + shown(entry.file) + ") " +
                       *refusal,
                   "Talewick keeps a book's versions in the book alone. Remove the setting "
                   "with: " +
                       ReceivedRepository::removal(entry));
    }
}

} // namespace

std::optional<std::string> ReceivedRepository::settingRefusal(const GitSetting &setting) {
    std::string section = lowercased(setting.section());
    // A partial clone lacks objects on purpose, and git fetches each one it
    // is asked for from the promisor remote.
    if (section == "extensions" && !setting.subsection() && setting.key() == "partialclone")
        return "makes git fetch the objects the repository lacks from another place.";
    if (section == "remote" && setting.subsection() && setting.key() == "promisor" &&
        GitConfig::boolean(setting.value).value_or(true))
        return "makes git fetch the objects the repository lacks from another place.";
    return std::nullopt;
}

std::string ReceivedRepository::removal(const GitSettings::Entry &entry) {
    return "git config --file " + shellWord(entry.file) + " --unset-all " +
           shellWord(entry.setting.name);
}

void ReceivedRepository::judge(const fs::path &root, const fs::path &privateFolder,
                               const std::string &git) {
    const fs::path dotGit = root / ".git";
    std::error_code error;
    auto status = fs::symlink_status(dotGit, error);
    if (!fs::exists(status))
        return;
    if (!fs::is_directory(status))
        refuse(".git is no folder but names a repository elsewhere (as a linked worktree or a "
               "separate git folder does).",
               "Talewick keeps a book's versions in a repository in the book's own folder: open "
               "the book from its repository's own folder, or clone the repository into a new "
               "folder and open that.");
    for (const char *elsewhere : {"commondir", "objects/info/alternates"}) {
        if (fs::exists(fs::symlink_status(dotGit / elsewhere, error)))
            refuse(std::string(".git/") + elsewhere + " points git at another repository's " +
                       (std::string_view(elsewhere) == "commondir" ? "files." : "objects."),
                   "Talewick keeps a book's versions in the book alone: clone the repository "
                   "into a new folder without sharing its objects (git clone --no-shared) and "
                   "open that.");
    }
    judgeEntries(root, privateFolder);
    if (!fs::is_regular_file(fs::symlink_status(dotGit / "HEAD", error)) ||
        !fs::is_directory(fs::symlink_status(dotGit / "objects", error)) ||
        !fs::is_directory(fs::symlink_status(dotGit / "refs", error)))
        refuse(".git holds no repository (its HEAD file, objects or refs folder is missing).",
               "Move the .git folder aside, and Talewick starts a new history for the book.");
    GitSettings settings = GitSettings::read(root);
    judgeSettings(settings);
    judgeFormat(settings, root, git);
}

} // namespace plumet
