#pragma once

#include "Store/ChatItem.hpp"

#include "Base/FolderIdentity.hpp"
#include "Session/BookMark.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plumet {

class BookHistory;

// A book's assistant conversation, kept so that a window of the book opened
// later, also after the application has ended, shows it again. It is kept in
// the user's own state folder and never in the book folder: a book travels
// whole (zipped, sent, received), so a conversation kept in it would go
// along with the author's private words, and one found in a received book
// would show the author requests they never made. What the jobs under way
// would leave unsaid if the application ended before they came back (it quit
// anyway, or was ended) is kept with it, so that the conversation read again
// says so.
//
// A conversation belongs to a book in its folder. The book is known by the
// first version of its history, which a move or a new name keeps and a book
// made anew never shares; the folder by what its file system knows it by
// (FolderIdentity), which a move or a new name within the file system keeps
// and no copy has, however it was made (copied whole, unpacked from an
// archive, made from another as a template), nor a folder put where another
// stood. One file per book holds a conversation for each folder the book
// was opened in. A folder opened at a new place takes the conversation kept
// for it where it stood; any other folder starts empty and goes on apart,
// also when the folder it was copied from is gone: the copies of one book on
// this computer never show each other's conversation, and a received book
// shows none but what the author said to its copy here. A book moved to
// another file system is copied there and the original removed: it starts
// anew, as every copy does. Where the file system keeps no birth time, a
// folder made after another was removed may be given its number: its
// history is the witness then, and a conversation comes along only when the
// newest version its answers made is in it (a copy made before them lacks
// it).
namespace ChatFile {

// Whose conversation: a book, as one open in a folder.
struct Owner {
    // The book: its history's kind and first version; for a history that
    // has none, its folder.
    std::string book;
    // The book folder as the file system resolves it: links and "." or ".."
    // steps followed, so that every spelling of one folder is one.
    std::filesystem::path folder;
    // The folder itself, wherever it stands; none when its file system
    // does not tell: its path alone is then the folder.
    std::optional<FolderIdentity> identity;

    bool operator==(const Owner &) const = default;
};

// The owner of the book in `folder` known by `mark` (none for a history
// without a first version); none when the folder is gone.
std::optional<Owner> owner(const std::filesystem::path &folder,
                           const std::optional<BookMark> &mark);

// What is kept of one conversation.
struct Conversation {
    std::vector<ChatItem> chat; // oldest first
    // What to say of each job under way should the application end before
    // it comes back.
    std::vector<std::string> unfinished;

    bool operator==(const Conversation &) const = default;
};

// At most this many items are kept of a conversation, the newest.
inline constexpr std::size_t keptItems = 200;

// The file that keeps the conversations of the owner's book: in
// "talewick/chats" of the state folder, named after the book.
std::filesystem::path file(const Owner &owner);

// The conversation kept for the owner: the one of its folder, kept where it
// stands or, for a folder moved or renamed, where it stood, which is kept
// where it stands from now on; empty when there is none, or the file cannot
// be read or is no conversation of this book (damaged, not a regular file,
// too large, written for another book). `history` is the folder's, the
// witness where the file system keeps no birth times. None while a witness
// is needed and the history cannot be read: a conversation kept may be the
// folder's, and stays kept, unshown, and not written over, until it can be.
std::optional<Conversation> read(const Owner &owner, const BookHistory &history);

// Keeps the owner's conversation, replacing what was kept for its folder
// (an empty one keeps nothing) and leaving those of other folders (one that
// stood at its path and was moved away among them), the whole file written
// in one step, readable by the user only. False when it cannot be written:
// it is then in memory only.
bool write(const Owner &owner, const Conversation &conversation);

} // namespace ChatFile

} // namespace plumet
