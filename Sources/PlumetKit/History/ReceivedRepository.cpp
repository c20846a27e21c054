#include "History/ReceivedRepository.hpp"

#include "Model/CommandError.hpp"
#include "Platform/FolderWalk.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

void ReceivedRepository::refuse(const std::string &why) {
    throw CommandError("This book's git repository cannot keep its history: " + why +
                       " Talewick never lets a received repository run programs or reach "
                       "outside the book. Remove that, or the book's .git folder to start a "
                       "new history.");
}

namespace {

std::string lowercased(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// A setting's name in its three parts: "remote.origin.url" is section
// "remote", subsection "origin" and key "url"; "core.bare" has no
// subsection.
struct SettingName {
    std::string section;
    std::optional<std::string> subsection;
    std::string key;
};

std::optional<SettingName> parts(std::string_view name) {
    auto first = name.find('.');
    auto last = name.rfind('.');
    if (first == std::string_view::npos || first == 0 || last + 1 == name.size())
        return std::nullopt;
    SettingName setting{lowercased(name.substr(0, first)), std::nullopt,
                        lowercased(name.substr(last + 1))};
    if (last != first)
        setting.subsection = std::string(name.substr(first + 1, last - first - 1));
    return setting;
}

// A setting a book's repository may hold: one key of a section, with a
// subsection of any name or with none.
struct Needed {
    std::string_view section;
    std::string_view key;
    bool named = false; // "<section>.<any name>.<key>"
};

constexpr Needed neededSettings[] = {
    // What "git init" writes, on this system and on those books come from.
    {"core", "repositoryformatversion"},
    {"core", "filemode"},
    {"core", "bare"},
    {"core", "logallrefupdates"},
    {"core", "ignorecase"},
    {"core", "precomposeunicode"},
    {"core", "symlinks"},
    // The remote an author keeps the book on. Nothing here ever reaches it:
    // every git runs with no transport allowed.
    {"remote", "url", true},
    {"remote", "pushurl", true},
    {"remote", "fetch", true},
    {"branch", "remote", true},
    {"branch", "merge", true},
    // The author's own: a name (each version is recorded under ours) and
    // line endings.
    {"user", "name"},
    {"user", "email"},
    {"core", "autocrlf"},
};

bool isNeeded(const SettingName &setting) {
    // The format the repository declares is judged by git itself, which
    // refuses one it does not know. A partial clone's promisor remote would
    // have git fetch every object the repository lacks.
    if (setting.section == "extensions" && !setting.subsection)
        return setting.key != "partialclone";
    return std::ranges::any_of(neededSettings, [&](const Needed &needed) {
        return setting.section == needed.section && setting.key == needed.key &&
               setting.subsection.has_value() == needed.named;
    });
}

// What a setting that is not needed would make git do, where it says more
// than that it is not needed: a name that starts with `start` and ends with
// `end`, in lower case.
struct Reason {
    std::string_view start;
    std::string_view end;
    std::string_view what;
};

constexpr std::string_view leavesTheBook = "points git outside the book folder.";
constexpr std::string_view runsAProgram = "makes git run a program.";
constexpr std::string_view fetches = "makes git fetch from another place.";

constexpr Reason reasons[] = {
    {"core.worktree", "", leavesTheBook},
    {"include.", "", leavesTheBook},
    {"includeif.", "", leavesTheBook},
    {"core.attributesfile", "", leavesTheBook},
    {"core.excludesfile", "", leavesTheBook},
    {"filter.", "", runsAProgram},
    {"diff.", ".textconv", runsAProgram},
    {"diff.", ".command", runsAProgram},
    {"diff.external", "", runsAProgram},
    {"merge.", ".driver", runsAProgram},
    {"mergetool.", "", runsAProgram},
    {"difftool.", "", runsAProgram},
    {"interactive.difffilter", "", runsAProgram},
    {"core.editor", "", runsAProgram},
    {"sequence.editor", "", runsAProgram},
    {"core.pager", "", runsAProgram},
    {"pager.", "", runsAProgram},
    {"core.askpass", "", runsAProgram},
    {"core.sshcommand", "", runsAProgram},
    {"core.gitproxy", "", runsAProgram},
    {"core.alternaterefscommand", "", runsAProgram},
    {"credential.", "", runsAProgram},
    {"gpg.", "program", runsAProgram},
    {"submodule.", "", runsAProgram},
    {"uploadpack.packobjectshook", "", runsAProgram},
    {"remote.", ".uploadpack", runsAProgram},
    {"remote.", ".receivepack", runsAProgram},
    {"remote.", ".promisor", fetches},
    {"extensions.partialclone", "", fetches},
    {"protocol.", "", fetches},
};

} // namespace

std::optional<std::string> ReceivedRepository::settingRefusal(std::string_view name) {
    std::optional<SettingName> setting = parts(name);
    if (setting && isNeeded(*setting))
        return std::nullopt;
    std::string lower = lowercased(name);
    for (const Reason &reason : reasons) {
        if (lower.size() >= reason.start.size() + reason.end.size() &&
            lower.starts_with(reason.start) && lower.ends_with(reason.end))
            return std::string(reason.what);
    }
    return std::string("is not one a book's repository needs.");
}

namespace {

// ".git" in any case: on a file system that ignores case, git finds a
// ".GIT" by that name.
bool isGitFolderName(std::string_view name) {
    return name.size() == 4 && name[0] == '.' &&
           std::tolower(static_cast<unsigned char>(name[1])) == 'g' &&
           std::tolower(static_cast<unsigned char>(name[2])) == 'i' &&
           std::tolower(static_cast<unsigned char>(name[3])) == 't';
}

std::string_view lastName(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parentOf(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Whether the path, from the book folder, lies in its repository's folder.
bool inRepository(std::string_view path) { return isGitFolderName(path.substr(0, path.find('/'))); }

[[noreturn]] void refuseNestedRepository(const std::string &path) {
    ReceivedRepository::refuse(path + " is a repository inside the book, whose settings git would "
                                      "follow.");
}

} // namespace

void ReceivedRepository::refuseMisleadingEntries(const fs::path &root,
                                                 const fs::path &privateFolder) {
    const std::string ours = privateFolder.lexically_relative(root).generic_string();
    FolderWalk::Visitor visitor;
    visitor.entry = [&](const std::string &path, FolderWalk::Kind kind) {
        using Kind = FolderWalk::Kind;
        if (!inRepository(path)) {
            // git looks into a folder that holds a ".git" as into a
            // repository of its own, with that repository's settings.
            if (isGitFolderName(lastName(path)))
                refuseNestedRepository(path);
            return kind == Kind::folder;
        }
        // A link would have git read or write where it leads.
        if (kind == Kind::link)
            refuse(path + " is a link.");
        // A FIFO git would wait on for ever, a device it would read or write
        // (a socket is git's own file-watching daemon's). Git never reads
        // our private folder, whose note is judged, and set aside, on its own.
        if ((kind == Kind::fifo || kind == Kind::device) && parentOf(path) != ours)
            refuse(path + " is a FIFO or a device, not a file.");
        return kind == Kind::folder;
    };
    visitor.unlisted = [&](const std::string &path, FolderWalk::Unlisted why) {
        if (path.empty())
            return;
        if (inRepository(path))
            refuse(path + " cannot be looked through.");
        // git goes as deep as the folders go, but into a folder it cannot
        // list it looks only for a ".git" by its name.
        if (why == FolderWalk::Unlisted::tooDeep)
            refuse(path + " lies too deep in the book to be looked through.");
        std::error_code error;
        if (fs::exists(fs::symlink_status(root / path / ".git", error)))
            refuseNestedRepository(path + "/.git");
    };
    FolderWalk::walk(root, visitor);

    const fs::path dotGit = root / ".git";
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(dotGit / "HEAD", error)) ||
        !fs::is_directory(fs::symlink_status(dotGit / "objects", error)) ||
        !fs::is_directory(fs::symlink_status(dotGit / "refs", error)))
        refuse(".git holds no repository (its HEAD file, objects or refs folder is missing), "
               "and git would look for one in the folders around the book.");
}

} // namespace plumet
