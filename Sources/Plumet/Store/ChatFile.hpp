#pragma once

#include "Store/ChatItem.hpp"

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
// A conversation belongs to a book, not to a place: the book is known by the
// first version of its history, which a move or a new name keeps and a book
// made anew never shares. One file per book holds a conversation for each
// folder the book was opened in. A folder opened for the first time takes
// over the conversation of a folder that no longer holds the book (it was
// moved or renamed there); while each such folder still holds it, the new
// folder holds a copy of the book (received, or duplicated) whose
// conversation starts empty and goes on apart from the other's. The copies
// of one book on this computer never show each other's conversation, and a
// received book shows none but what the author said to its copy here.
namespace ChatFile {

// Whose conversation: a book, as one open in a folder.
struct Owner {
    // The book: its history's kind and first version; for a history that
    // has none, its folder.
    std::string book;
    // The book folder as the file system resolves it: links and "." or ".."
    // steps followed, so that every spelling of one folder is one.
    std::filesystem::path folder;

    bool operator==(const Owner &) const = default;
};

// The owner of the book in `folder` kept by `history`; none when the folder
// is gone.
std::optional<Owner> owner(const std::filesystem::path &folder, const BookHistory &history);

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

// The conversation kept for the owner: the one of its folder, else the one
// of a folder the book has left, which is its from now on; empty when there
// is none, or the file cannot be read or is no conversation of this book
// (damaged, not a regular file, too large, written for another book).
Conversation read(const Owner &owner);

// Keeps the owner's conversation, replacing what was kept for its folder
// (an empty one keeps nothing) and leaving those of other folders, the whole
// file written in one step, readable by the user only. False when it cannot
// be written: it is then in memory only.
bool write(const Owner &owner, const Conversation &conversation);

} // namespace ChatFile

} // namespace plumet
