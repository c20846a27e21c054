#pragma once

#include "History/Version.hpp"
#include "Storage/BookSource.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plumet {

// The linear history of a book folder's versions. Two back ends keep it: the
// built-in snapshot store and a git repository. Undo and redo are written
// here once, on top of the back end's operations: each restores an earlier
// state and records it as a new version, so the history is never cut, and how
// far the author has undone is read from the log alone.
class BookHistory {
  public:
    virtual ~BookHistory() = default;

    // "git" or "built-in".
    virtual std::string kind() const = 0;

    // The book folder whose versions this history keeps.
    virtual const std::filesystem::path &root() const = 0;

    // Records the folder's current contents as a new version with the message;
    // absent when nothing changed since the newest version.
    virtual std::optional<Version> commit(const std::string &message) = 0;

    // As `commit`, and the book's own files (`bookFiles`, paths relative to
    // the folder, every one a file there) are recorded whatever rules the
    // history has for leaving files out: no ignore rule of a received book
    // or of the author's settings keeps an edit of the book out of its
    // version.
    std::optional<Version> commitBook(const std::string &message,
                                      const std::vector<std::string> &bookFiles) {
        return commitBook(message, bookFiles, {});
    }

    // What `storeAhead` stored, which the next version may name without
    // storing it again: the ids the store gives the contents (git's blob
    // ids). Empty for a history that stores nothing ahead.
    using StoredAhead = std::set<std::string>;

    // As `commitBook`, naming what `stored` holds without storing it again.
    virtual std::optional<Version> commitBook(const std::string &message,
                                              const std::vector<std::string> & /*bookFiles*/,
                                              const StoredAhead & /*stored*/) {
        return commit(message);
    }

    // Stores what recording these files (paths relative to the folder) takes
    // where the next version finds it, so that making the version takes less
    // time: a caller that knows the files while it works on something else
    // stores them meanwhile, and hands what it returns to the version
    // (`commitBook`). Nothing is staged or recorded by it, and what it cannot
    // store is left to the version. For a history that stores nothing ahead,
    // nothing.
    virtual StoredAhead storeAhead(const std::vector<std::string> & /*files*/) const { return {}; }

    // Throws CommandError, before anything is changed, when the history
    // cannot take a new version now (git's lock file left in place). A
    // writer asks first so that a change is never saved without its version.
    virtual void checkReady() const {}

    // Refuses, with the history's error, a store of versions that would make
    // the history run a program or work outside the book folder on its own
    // say (GitHistory::checkRepository). Checked when the history is opened,
    // and again after a writer's recovery wrote into the folder, before the
    // history runs once more. Nothing for a store that cannot do either.
    virtual void checkRepository() const {}

    // Where this history kept a log of its versions that it found damaged,
    // when it set one aside and began a new log; absent when it did not. The
    // versions of that log are no longer listed, so the front ends tell the
    // author once, with this place.
    virtual std::optional<std::filesystem::path> damagedLogKept() const { return std::nullopt; }

    // The newest versions, newest first, at most `limit`; empty for a
    // history without versions. A history that cannot be read (git cannot
    // list it, the log cannot be opened) throws CommandError saying so: a
    // list cut short or read as empty would pass for the history, undo would
    // count from it and a version would go on top of what is lost.
    virtual std::vector<Version> log(std::size_t limit) const = 0;

    // The version the history began with: what makes one book's history
    // itself and no other's, which a move or a new name of its folder keeps
    // and a book made anew never shares. The oldest version its newest one
    // descends from through first parents (git: the root commit, whatever
    // other histories were merged in since), or the first entry of the log
    // (built-in). Absent when there is none; a history that cannot be read
    // throws CommandError saying so, as `log` does: "no first version" would
    // pass for another book's history.
    virtual std::optional<Version> readFirstVersion() const = 0;
    // The same, absent also when the history cannot be read; never throws.
    std::optional<Version> firstVersion() const;

    // The files of a version, read without touching the folder. The
    // history came with the book: a version that holds a path that is no
    // file of a book (VersionFiles::isBookPath), or a file larger than any
    // of its kind, is refused with VersionRefused, by `source` or by the
    // source's reads. A version git cannot list, or a file of it whose
    // contents git cannot give, throws CommandError from the reads: a file
    // that cannot be read is not one the version lacks.
    virtual std::unique_ptr<BookSource> source(const std::string &versionID) const = 0;

    // Every file of a version that restoring it would bring back (relative
    // path; no link, and for git no file it passes over: one outside a
    // sparse checkout or larger than any of its kind) with an id of its
    // contents (git's object id, the built-in history's digest): two files
    // with one id hold the same bytes. Empty for an id the built-in log
    // lacks; CommandError for one git cannot list, whose files are not known
    // (as `log`); VersionRefused for one that holds a path that is no file
    // of a book, or book files no restore would bring back.
    virtual std::map<std::string, std::string> contents(const std::string &versionID) const = 0;

    // A folder inside the history's own store that no version ever records,
    // whatever ignore rules say: the writers' note of a change in progress
    // and their temporary files live there (see ChangeJournal). Not made here.
    virtual std::filesystem::path privateFolder() const = 0;
    // The same, made when missing (with the store itself when the history
    // keeps it in the book folder). Throws when it cannot be made.
    virtual std::filesystem::path makePrivateFolder() const = 0;
    // The folders of the history's own store besides the private folder,
    // relative to the book folder, where it replaces files through a
    // temporary file beside them: a step killed before such a file took its
    // place left it there (ChangeJournal::removeLeftovers).
    virtual std::vector<std::filesystem::path> storeFolders() const = 0;

    // Writes the files of a version into the folder and removes the files of
    // the newest version that it lacks; files never recorded stay. Edits made
    // in the folder since the newest version are first recorded as a version
    // of their own, so going back never loses them (a file added by hand is
    // recorded there and also stays in the folder). Makes no version of the
    // restored state itself: the caller commits it ("Back to: ...").
    void restore(const std::string &versionID);

    // As `restore`, then records the restored state as a version with the
    // message; when it cannot be recorded, the folder's files are put back
    // as they were. Absent when the restored state equals the newest one.
    std::optional<Version> restore(const std::string &versionID, const std::string &message);

    // Brings back the state before the newest change and records it as
    // "Undo: <message of the undone version>"; absent when there is nothing
    // to undo or the restored state equals the current one. When the version
    // cannot be recorded, the folder's files are put back as they were.
    std::optional<Version> undo();

    // Brings back the state that the latest undo took away and records it as
    // "Redo: <its message>"; absent when there is nothing to redo.
    std::optional<Version> redo();

    // Whether undo and redo have a version to go to; false for a history
    // that cannot be read. Never throw.
    bool canUndo() const;
    bool canRedo() const;

    // Where undo and redo stand: `real` is the log without its leading run of
    // "Undo: "/"Redo: " versions, and the folder holds the version at position
    // `depth` of it.
    struct UndoState {
        std::vector<Version> real;
        std::size_t depth = 0;

        bool operator==(const UndoState &) const = default;
    };
    // Worked out from the newest 200 versions of a log (newest first).
    static UndoState undoState(const std::vector<Version> &log);
    UndoState undoState() const;

    // Records edits made in the folder since the newest version (by hand, by
    // the author's own git) as a version of their own, before a change writes
    // over any of them, so that no version ever lacks them; the book's own
    // files (`bookFiles`, as for `commitBook`) are recorded whatever rules the
    // history has for leaving files out. Absent when the history is empty or
    // nothing changed, which costs little to tell (`mayHaveChanges`). Undo,
    // redo and going back do the same themselves.
    std::optional<Version> recordOutsideChanges(const std::vector<std::string> &bookFiles);

    // The message of the version that keeps edits made in the folder by hand
    // before a change, undo, redo or going back would overwrite them.
    static constexpr const char *outsideChangesMessage = "Changes made outside Talewick";

    // How many of the newest versions undo and redo look at.
    static constexpr std::size_t undoWindow = 200;

  protected:
    // What keeps other programs from changing the history's store while it
    // lives.
    class StoreHold {
      public:
        virtual ~StoreHold() = default;
    };
    // Held for the whole of undo, redo and going back, so that the versions
    // such a step reads stay the newest until it has recorded its own (git's
    // index lock). Null for a store that other programs do not change.
    virtual std::unique_ptr<StoreHold> holdStore() { return nullptr; }

    // Records what a restore wrote into the folder as a version with the
    // message, as `commit` does. Edits made by hand were recorded before the
    // restore began, so a back end may look only at the files it already
    // has.
    using RecordRestore = std::function<std::optional<Version>(const std::string &message)>;

    // The back end's own restore: writes the version's files and removes the
    // files of `base` (absent: the newest version) that it lacks. Files that
    // `base` did not have stay. Throws VersionRefused, before anything is
    // written, when either version holds a path that is no file of a book,
    // or a file to be written is larger than any of its kind. Everything
    // that refuses the restore is decided first: `beforeWriting`, when
    // given, runs once after that and just before the first file is written
    // or removed (not at all when there is none), and what it throws stops
    // the restore there. Returns how to record what it wrote, for a step
    // that goes on to.
    virtual RecordRestore restoreFiles(const std::string &versionID,
                                       const std::optional<std::string> &base,
                                       const std::function<void()> &beforeWriting) = 0;

    // False only when the folder surely holds what the newest version holds,
    // so that `commit` would record nothing: a back end that can tell more
    // cheaply than by committing says so here.
    virtual bool mayHaveChanges() const { return true; }

    // Throws CommandError naming the first file of the folder that writing
    // the version `versionID` over `base` (absent: the newest version) would
    // write over or remove while it holds what this history cannot record (a
    // file larger than any of its kind, a link, a folder, a FIFO): such a file
    // is in no version, and would be lost. Called before anything is written
    // or recorded. Nothing for a history that records whatever it writes over.
    virtual void refuseLosingFiles(const std::string & /*versionID*/,
                                   const std::optional<std::string> & /*base*/) const {}

  private:
    // Writes the version's files over those of `newest` and records them,
    // noted in the change journal once nothing is left to refuse the step
    // and before the first file is written; when the writing or the record
    // fails, `newest`'s files are put back before throwing, and when the
    // process dies half way, the next writer puts them back. A step refused
    // leaves no note.
    std::optional<Version> bringBack(const std::string &versionID,
                                     const std::optional<std::string> &base,
                                     const std::string &message);

    // The newest versions, enough of them for undo and redo to find where
    // they stand: as `undoState` reads them from the whole window.
    std::vector<Version> undoLog() const;

    // Records hand edits as their own version; returns the newest version
    // from before, whose files decide what a restore may remove. `log` holds
    // the newest versions (newest first) and is read anew, up to the undo
    // window, when the edits became a version.
    std::optional<std::string> keepOutsideChanges(std::vector<Version> &log);

    // `refuseLosingFiles` for the files of the newest version of `log`
    // (newest first), which going back to any version writes or removes.
    void refuseLosingNewestFiles(const std::vector<Version> &log) const;
};

} // namespace plumet
