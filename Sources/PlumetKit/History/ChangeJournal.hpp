#pragma once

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
//   into place, so a write that is stopped leaves nothing in the book.
// - What. For a change that saves a book (a run, a whole book, an AI edit,
//   a fit): every file it replaces or removes, with the bytes the file held
//   and the digest of what the change writes, and, when it brings pictures
//   in, the names the pictures' folder held before. For undo, redo and going
//   back: the version whose files are written. Nothing more: the note is one
//   small file, written and flushed once before the first file of the change
//   (once more when a run copies its first picture in, before that copy), and
//   removed once the version is recorded. A change that writes no file
//   leaves no note.
// - Recovery. Every writer first looks for a note, under the folder's writer
//   lock, so that the writer that left it has ended. The change was recorded
//   whole when the newest version holds what it wrote (for undo, redo and
//   going back, the files of the version it brought back): then only the
//   note goes. Otherwise the change is put back: each noted file that holds
//   what the change wrote gets its old bytes again (or goes, when it is new),
//   the pictures it brought in go, and for undo, redo and going back each
//   file that holds the brought-back version's bytes gets the newest
//   version's. What a killed git staged goes back to the newest version
//   (`BookHistory::unstage`), so that no commit, ours or one by hand, takes
//   it in; the built-in history writes its log in one step, after its
//   objects.
// - Hand edits. The author may edit the book's plain files at any time. An
//   edit made before the change is in the old bytes the note keeps, so
//   putting the change back keeps it, and the next version records it as
//   edits are recorded today. A file that holds neither what the change
//   wrote nor what it held before was edited after the change stopped: it
//   is left as the author made it.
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

    std::vector<File> files;
    // The names of the files in "images" before the change, when the change
    // brings pictures in: any other file found there is one of its copies.
    std::optional<std::vector<std::string>> picturesBefore;
    // Undo, redo, going back: the version whose files the change writes.
    std::optional<std::string> bringsBack;

    bool operator==(const ChangeNote &) const = default;
};

namespace ChangeJournal {

// The note as stored, and read back; absent for a text that is not a note.
std::string encode(const ChangeNote &note);
std::optional<ChangeNote> decode(std::string_view text);

// Writes the note into the history's private folder (made when missing),
// replacing the change's earlier note, and flushes it to the disk. Throws
// std::system_error (or the history's error) before anything of the change
// is written.
void write(const BookHistory &history, const ChangeNote &note);

// Removes the note of a change that is recorded or put back, with whatever
// temporary files are left in the private folder. Never fails.
void finish(const BookHistory &history);

// Finishes what a writer left half done, as described above; false, doing
// nothing but removing stray temporary files, when there is no note. Run by
// every writer under the folder's writer lock before it reads the book, and
// by a writer whose own change failed. A note that cannot be read is kept
// beside, as "change.unreadable-…". Throws when a change cannot be put back
// (a history that cannot be read); the note then stays for the next writer.
bool recover(const BookHistory &history, const std::filesystem::path &root);

} // namespace ChangeJournal

} // namespace plumet
