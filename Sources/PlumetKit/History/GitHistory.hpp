#pragma once

#include "History/BookHistory.hpp"
#include "History/GitTree.hpp"
#include "History/VersionFiles.hpp"

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plumet {

// The history kept in an ordinary git repository in the book folder, by
// running the `git` program once per step. Version ids are full commit hashes.
// Like every history, for one thread at a time.
class GitHistory : public BookHistory {
  public:
    // The files of one revision, read through git. A whole book is read in
    // two runs of git, not one per file: the revision's tree is listed once,
    // with every file's size, and the book's YAML files are read together the
    // first time one is asked for; other files (pictures) are read one by one
    // when asked for. A file's size is known before it is read: one larger
    // than its kind may be, or YAML files larger together than any book's
    // (VersionFiles), are never read. Like every source, for one thread at a
    // time.
    class GitSource : public BookSource {
      public:
        GitSource(const GitHistory &history, std::string rev)
            : root_(history.root()), git_(history.git()), rev_(std::move(rev)) {}
        // Both throw VersionRefused for a revision that holds a path that is
        // no file of a book; `data` also for a file too large to be read.
        std::optional<std::string> data(const std::string &path) const override;
        std::vector<std::string> list(const std::string &path) const override;

      private:
        // Every entry of the revision's tree, and the text of its YAML files
        // (by object id) once read.
        struct Tree {
            GitTree files;
            std::optional<std::map<std::string, std::string>> yaml;
        };
        Tree &tree() const;
        void readYAML(Tree &tree) const;

        std::filesystem::path root_;
        std::string git_;
        std::string rev_;
        mutable std::optional<Tree> tree_;
        mutable std::optional<VersionRefused> refused_;
    };

    // Touches nothing; `git` is the program's full path.
    GitHistory(std::filesystem::path root, std::string git)
        : root_(std::move(root)), git_(std::move(git)) {}

    const std::filesystem::path &root() const override { return root_; }
    const std::string &git() const { return git_; }

    std::string kind() const override { return "git"; }
    // Refuses while git's index lock is in place: every git command that
    // writes would fail on it. git's lock names no process, so whether it is
    // stale is the author's call, never a guess of ours.
    void checkReady() const override;
    std::optional<Version> commit(const std::string &message) override;
    // "add -A" leaves out what ignore rules name (a book's ".gitignore",
    // ".git/info/exclude", the author's global excludes file); the book's own
    // files are added as well, with "add -f".
    std::optional<Version> commitBook(const std::string &message,
                                      const std::vector<std::string> &bookFiles) override;
    // Versions listed once are listed again without running git while HEAD
    // still names the newest of them: what lies below a commit never
    // changes. A commit made here goes on top of them.
    std::vector<Version> log(std::size_t limit) const override;
    std::unique_ptr<BookSource> source(const std::string &versionID) const override;
    std::map<std::string, std::string> contents(const std::string &versionID) const override;
    // ".git/plumet-writing": git never records anything inside ".git".
    std::filesystem::path privateFolder() const override;
    std::filesystem::path makePrivateFolder() const override;
    // The files' objects, written as "add" would write them ("hash-object
    // -w"): "add" then finds each one stored and only hashes its file.
    void storeAhead(const std::vector<std::string> &files) const override;
    // The index goes back to the newest version ("read-tree", which leaves
    // the folder's files and every other file of the repository alone).
    void unstage() const override;

    // Makes the folder a repository (branch "main") when it has no ".git".
    void ensureRepo() const;

    // Whether git agrees to work in the folder's repository (it refuses one
    // owned by another user, for example), found in the folder itself.
    bool isUsable() const;

    // Refuses, with CommandError naming the file or the path, a repository
    // that git would read without end or outside the book: a file git reads
    // whole (HEAD, a ref, the packed refs, a merge's ids, the grafts, the
    // ".git/info" ignore and attributes files) longer than any git writes
    // for a book, or an index that lists a path that is no file of a book
    // (VersionFiles::isBookPath: git reads and writes what the index lists
    // wherever it leads). Run once git agrees to work in the repository,
    // before it looks at the folder.
    void checkRefsAndIndex() const;

    // Throws CommandError, with git's own reason, when git cannot work in the
    // folder's repository because the repository declares a format this git
    // does not know (a format version above 1, or an extension it lacks):
    // versions kept anywhere else would split the book's history in two.
    // Does nothing for a repository git can read or refuses for another reason.
    void refuseUnreadableFormat() const;

    // Refuses, with CommandError, a repository in the folder that could make
    // git run a program, work outside the book folder or wait for ever on its
    // own say: a ".git" that is no folder ("gitdir:" elsewhere) or a link, one
    // that holds no repository, shares its settings or objects with another
    // repository or holds links, FIFOs or device nodes (among its objects
    // too), a repository of its own elsewhere in the book, and any setting of
    // its own (in ".git/config" or ".git/config.worktree") but those a book's
    // repository needs (ReceivedRepository::settingRefusal). Hooks, fsmonitor,
    // transports and the rest are turned off on every call besides. Does
    // nothing when the folder has no ".git". Run before any other git call.
    void checkRepository() const override;

    // Clears the marks of the index's entries that make git pass over a
    // file's changes ("assume unchanged", "skip worktree"): a received index
    // so marked would keep the author's edits out of every version. The
    // index holds the newest version's files, which the marks only hide, so
    // nothing is lost. Reads the index alone when it holds no mark; throws
    // CommandError when git cannot clear them. Run once the repository has
    // been checked and found usable, before git compares the folder with it.
    void clearIndexMarks() const;

    // Runs git on the book folder's own repository (named, never looked
    // for) with the fixed settings and environment and returns its standard
    // output. Unless `allowFail`, a non-zero exit throws
    // CommandError "git <command>: <standard error>". Throws std::system_error
    // when git cannot be started.
    std::string run(const std::vector<std::string> &args, bool allowFail) const;
    // The same with `input` on git's standard input.
    std::string runWithInput(const std::vector<std::string> &args, const std::string &input,
                             bool allowFail) const;

    // Every file path of a revision; empty when git cannot tell. Throws
    // VersionRefused for a revision that holds a path that is no file of a
    // book.
    std::vector<std::string> listAll(const std::string &rev) const;

    // The committer address of every commit made here.
    static constexpr const char *committerEmail = "plumet@localhost";

  protected:
    // Removes the files of `base` (absent: HEAD) that the version lacks, as
    // git lists the two, after "checkout" has written the version's. Both
    // are listed, and every path judged, before anything is written: either
    // version holding a path that is no file of a book, or a file to be
    // written larger than any of its kind, is refused.
    void restoreFiles(const std::string &versionID,
                      const std::optional<std::string> &base) override;
    // "commit -a": the checkout staged the files it wrote, and "-a" stages
    // the removed ones; no file new to git is left to look for.
    std::optional<Version> commitRestored(const std::string &message) override;
    bool mayHaveChanges() const override;

  private:
    // Whether any ignore rule may leave one of the book's files out of "add
    // -A": false only when the folder's ".gitignore" is the one a save writes,
    // no other ".gitignore" lies on the way to them, ".git/info/exclude" has
    // no pattern and no configuration git reads names an excludes file or
    // includes another, and the default global excludes file is missing.
    bool mayIgnore(const std::vector<std::string> &bookFiles) const;

    // `run` with further "-c" settings ("name=value") for this call only.
    // And with `input`, when given, on its standard input, and `variables`
    // added to its environment.
    std::string run(const std::vector<std::string> &settings, const std::vector<std::string> &args,
                    bool allowFail, const std::optional<std::string> &input = std::nullopt,
                    const std::map<std::string, std::string> &variables = {}) const;

    // Commits what is staged (with `options` such as "-a" before the
    // message) and returns the new version; absent when git finds nothing
    // to commit and the folder holds the newest version.
    std::optional<Version> makeCommit(const std::string &message,
                                      const std::vector<std::string> &options);

    // The version a commit given `message` and dated `date` (absent: dated
    // by git) has just made. Read back from the log only when it cannot be
    // told without: its id from the branch file, its subject from the
    // message.
    std::optional<Version> committed(const std::string &message,
                                     const std::optional<std::time_t> &date) const;

    // The id HEAD names, read from ".git/HEAD" and the branch file it points
    // to; absent when they do not hold one plainly (a ref store of another
    // kind, a link, anything unexpected).
    std::optional<std::string> headID() const;

    // Puts a version this history has just committed on top of the listed
    // versions, when git's record of HEAD's moves (".git/logs/HEAD") ends
    // with the move from the newest of them, `parent`, to it: then no other
    // commit came between. Otherwise the list is read again when next asked.
    void listCommitted(const Version &made, const std::optional<std::string> &parent);

    // The newest versions as last listed or made here (newest first, never
    // empty), and whether they are all the versions there are.
    struct Listed {
        std::vector<Version> versions;
        bool whole = false;
    };
    mutable std::optional<Listed> listed_;

    // What "status" looks at, as stamps: every file of the folder (".git"
    // aside), the files git reads ignore rules and settings from outside the
    // folder's files, and, by their contents, the index and the version HEAD
    // names. Absent when it cannot be told without git (a folder that cannot
    // be read through, a repository inside the book, a setting that names an
    // excludes file). Each stamp is written as text (which file, its size and
    // times).
    struct FolderState {
        std::map<std::string, std::string> files;
        std::map<std::string, std::string> settings;
        std::string head;
        // When the state was read, and from when on a file it stamps would
        // get a new stamp were it written again (its newest time plus the
        // time step of its file system), both by the clock the file system
        // dates changes with.
        long long readAt = 0;
        long long settlesAt = 0;

        // Whether the stamps prove what the files hold. A file written again
        // within its file system's time step after it was stamped may keep
        // the same stamp (git calls such a file "racily clean"), so a stamp
        // is proof only of a file last written longer ago than that step
        // before the state was read.
        bool proves() const { return settlesAt < readAt; }

        // The stamps of its ignore and attributes files (".gitignore" and
        // ".gitattributes" in any folder): they decide what git sees of the
        // other files.
        std::map<std::string, std::string> rules() const;
        static bool isRules(const std::string &path);

        // The same files and settings; when each state was read is no part
        // of what it holds.
        bool operator==(const FolderState &other) const {
            return files == other.files && settings == other.settings && head == other.head;
        }
    };
    std::optional<FolderState> folderState() const;

    // Reads the state again once it proves what the files hold, when that
    // is only a short wait away (a file written a moment ago on a file
    // system with fine times): a state kept saves the next step a run of
    // git, which takes longer than the wait.
    void settle(std::optional<FolderState> &state) const;

    // The folder and repository as they were when git last found nothing
    // to record: while they stay so, "status" would say the same again.
    mutable std::optional<FolderState> clean_;

    // Keeps the state now as one git finds nothing to record in, when the
    // folder's files are still those of `before` and `before` proves what
    // they hold: a file written while git looked may not be what it saw.
    void rememberClean(const std::optional<FolderState> &before) const;

    // Whether the folder is as it was when git last found nothing to record.
    bool isKnownClean() const;

    // What a restore left in a folder that held the newest version alone:
    // the files it accounts for (the folder's, without those the restored
    // version lacks, with those it adds) and the folder as it was then.
    // Absent when that cannot be told.
    struct Restored {
        std::set<std::string> files;
        FolderState state;
    };
    std::optional<Restored> restored_;

    // Where git reads ignore rules, attributes and settings that could change
    // what "status" says, outside the folder's own files; absent when a
    // setting names an excludes or attributes file or includes another file.
    std::optional<std::vector<std::filesystem::path>> ignoreRuleSources() const;

    // The attributes files (in the book, its repository's, the user's) that
    // set git's "working-tree-encoding", named in a sentence; empty when
    // none does.
    std::string encodingRuleNote() const;

    std::filesystem::path root_;
    std::string git_;
};

} // namespace plumet
