#pragma once

#include "Base/ReceivedLimits.hpp"
#include "Storage/BookIO.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A writer of a book folder leaves the book as its newest version or as its
// whole change, never between, even when it is killed half way or the power
// goes: it notes the change before it writes, and whoever writes next puts a
// change that was not recorded back.
//
// - Where. The note ("change") and the temporary files of the book's writes
//   live in the history's private folder (`BookHistory::privateFolder`),
//   inside ".git" or ".plumet-history": the one place that neither history
//   records, whatever ignore rules say. Files are written there and renamed
//   into place, so a write that is stopped leaves nothing in the book. Where
//   that store is a file system of its own (a disk mounted there), a file
//   can only be renamed within its own: its temporary file is made beside
//   it, and recovery removes what a stopped write left there.
// - What. For a change that saves a book (a run, a whole book, an AI edit,
//   a fit): every file it replaces or removes, with the bytes the file held
//   and the digest of what the change writes, and each picture it copies in,
//   by the name of its copy and the digest of what it copies, noted before
//   the copy is made. For undo, redo and going back: the version whose files
//   are written. Every note also names the newest version when it was
//   written. Nothing more: the note is one small file, written and flushed
//   once before the first file of the change (once more before each picture
//   a run copies in), once everything that may refuse the change is
//   decided, and removed once the version is recorded. A change that writes
//   no file, or is refused, leaves no note.
// - Recovery. Every writer first looks for a note, under the folder's writer
//   lock, so that the writer that left it has ended. The change was recorded
//   when the newest version is no longer the one the note names (whoever
//   recorded it, the change is then part of a version and never taken back),
//   and, for undo, redo and going back, when the newest version holds the
//   files of the version brought back (an earlier writer's note, which names
//   no version, when the newest holds every file as the change wrote it):
//   then only the note goes.
//   Otherwise the change is put back: each noted file that holds what the
//   change wrote gets its old bytes again (or goes, when it is new), each
//   copied picture that still holds what was copied and is in no version
//   goes, and for undo, redo and going back each file that holds the
//   brought-back version's bytes gets the newest version's. Nothing staged
//   is taken back, for no writer stages anything: the git history writes
//   git's index only with a version it recorded, under git's own lock
//   (GitIndexLock), so what the author staged stays staged; the built-in
//   history writes its log in one step, after its objects.
//   Every file the put back would compare is looked at first: while one
//   cannot be looked at or read (a folder on its way the author closed),
//   nothing is written over or removed on a guess, and the note stays until
//   it can be (`Recovery::blocked`).
// - Trust. A book folder, its history's private folder included, comes from
//   whoever sent the book: a note is followed only when a writer of this
//   book could have written it. Its files are the book's own (book.yaml,
//   characters.yaml, .gitignore, pages/<name>.yaml), its copies names in
//   "images", none reached through a link, and the note is no larger than
//   any change (`largestNote`, which a writer never exceeds). No book in it
//   is beyond any picture book (more page files than BookIO::mostPages, or
//   more than BookIO::largestPages of them together): neither the one its
//   old bytes keep, which a reader opened before the change, nor the one
//   that putting it back leaves, its page files with those the folder holds
//   besides, weighed before anything is written. The versions it is
//   weighed against are read through the history, which refuses one that
//   holds a path that is no file of a book or a file larger than any of its
//   kind (VersionRefused): no writer brought such a version back into the
//   folder. A note that breaks a rule, brings back a refused version, or
//   cannot be read, is set aside unused and the author is told; nothing is
//   written or removed for it. A recovery that wrote into
//   the folder has the history check its store again before it runs.
// - Hand edits. The author may edit the book's plain files at any time. An
//   edit made before the change is in the old bytes the note keeps, so
//   putting the change back keeps it, and the next version records it as
//   edits are recorded today. A file that holds neither what the change
//   wrote nor what it held before was edited after the change stopped: it
//   is left as the author made it. A picture the author puts in "images" is
//   never one the change noted, and stays.
namespace plumet {

class BookHistory;

// What a writer notes before it changes a book folder.
struct ChangeNote {
    // A file the change replaces or removes.
    struct File {
        std::string path;                  // relative to the book folder, "/" between names
        std::optional<std::string> before; // the bytes it held; absent: there was no file
        std::optional<std::string> after;  // SHA-256 of what the change writes; absent: removed

        bool operator==(const File &) const = default;
    };

    // A picture the change copies into the book.
    struct Copy {
        std::string path;   // "images/<name>", a name that nothing had before the copy
        std::string digest; // SHA-256 of the bytes copied

        bool operator==(const Copy &) const = default;
    };

    std::vector<File> files;
    std::vector<Copy> copies;
    // Undo, redo, going back: the version whose files the change writes.
    std::optional<std::string> bringsBack;
    // The newest version when the note was written ("" when there was none),
    // set by `write`; absent in a note of an earlier writer, which did not
    // keep it.
    std::optional<std::string> from;

    bool operator==(const ChangeNote &) const = default;
};

namespace ChangeJournal {

// The most files a note names: a save of the largest book writes each of its
// pages and removes as many page files of pages it no longer has, with the
// book's own three files (BookIO::mostPages). A note naming more is no
// writer's; its files are never looked at, however many it names.
inline constexpr std::size_t mostFiles = ReceivedLimits::mostNoteFiles;

// The largest note a writer writes and recovery reads, in bytes: twice the
// page text of the largest book. A save of that book that rewrites every page
// keeps the old bytes of all of them (BookIO::largestPages together); the
// rest holds each file's fields (under 8 MB for `mostFiles` files of the
// longest names a folder allows) and the old bytes of "book.yaml" and
// "characters.yaml", a few kilobytes in a real book. A change that would need
// a larger note is refused before anything is written.
inline constexpr std::size_t largestNote = ReceivedLimits::largestNote;
static_assert(largestNote >= BookIO::largestPages + mostFiles * 400 + (std::size_t(16) << 20),
              "a note must hold a save of the largest book");

// The note as stored, and read back; absent for a text that is not a note.
// The picture lists of an earlier writer's notes are read and left out.
std::string encode(const ChangeNote &note);
std::optional<ChangeNote> decode(std::string_view text);

// Writes the note, with the history's newest version as its `from`, into
// the history's private folder (made when missing), replacing the change's
// earlier note, and flushes it to the disk. Before anything of the change
// is written, throws CommandError for a change that no recovery would
// follow (a file reached through a link, a book before it beyond any
// picture book, a note larger than `largestNote`),
// std::system_error naming the book ("Cannot write the book <folder>: ...")
// when the note cannot be written, or the history's error.
void write(const BookHistory &history, const ChangeNote &note);

// Removes the note of a change that is recorded or put back, with whatever
// temporary files are left in the private folder. Never fails.
void finish(const BookHistory &history);

// Removes the temporary files that writers killed before they put them in
// place left in the history's private folder and its store's folders
// (`BookHistory::storeFolders`) and beside the book's own files (the book
// folder, "pages", "images"), none reached through a link: each file named
// as a temporary file (FileSystem::isTemporaryName; in the private folder,
// where every file is a writer's, as earlier versions named them too) that
// no live writer holds locked (FileSystem::removeLeftover). Nothing else
// is looked at. Run by every step under the folder's writer lock, with
// `recover`; never fails.
void removeLeftovers(const BookHistory &history);

// Whether a writer left a note in the history's private folder that no
// recovery has dealt with yet: until one has, the folder may hold half a
// change.
bool isPending(const BookHistory &history);

// What `recover` found.
struct Recovery {
    // A note was followed: its change put back, or found recorded.
    bool followed = false;
    // A note set aside unused instead, for the author: why, and where it was
    // kept.
    std::optional<std::string> setAside;
    // A note that cannot be followed yet, for a file of the book that it
    // names, or that the version it brings back holds, cannot be looked at
    // or read: that file and why ("art/a4.txt cannot be looked at
    // (Permission denied)"). Nothing was written or removed, and the note
    // stays until the file can be seen.
    std::optional<std::string> blocked;
};

// Finishes what a writer left half done, as described above; does nothing
// but remove stray temporary files when there is no note. Run by every
// writer under the folder's writer lock before it reads the book, and by a
// writer whose own change failed. A note that cannot be read or breaks a
// rule is kept beside, as "change.unreadable-…" or "change.refused-…". One
// whose files cannot all be looked at is left as it is (`blocked`).
// Throws when a change cannot be put back (a history that cannot be read),
// or the history's error when its store no longer passes its check after
// the recovery; the note then stays for the next writer.
Recovery recover(const BookHistory &history, const std::filesystem::path &root);

} // namespace ChangeJournal

} // namespace plumet
