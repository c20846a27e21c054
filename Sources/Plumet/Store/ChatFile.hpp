#pragma once

#include "Store/ChatItem.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A book's assistant conversation, kept so that a window of the book opened
// later, also after the application has ended, shows it again. It is kept in
// the user's own state folder, one file per book, and never in the book
// folder: a book travels whole (zipped, sent, received), so a conversation
// kept in it would go along with the author's private words, and one found
// in a received book would show the author requests they never made. The
// requests sent and not yet answered are kept with it: when the application
// ends before an answer comes back (it quit anyway, or was ended), the
// conversation read again says so.
namespace plumet::ChatFile {

// A request that went to the AI and whose answer has not come back.
struct Waiting {
    QUuid request;        // the author's item that holds it
    std::string provider; // the AI's title: "Claude", "ChatGPT"
    std::string text;     // the request

    bool operator==(const Waiting &) const = default;
};

struct Conversation {
    std::vector<ChatItem> chat; // oldest first
    std::vector<Waiting> waiting;

    bool operator==(const Conversation &) const = default;
};

// At most this many items are kept, the newest.
inline constexpr std::size_t keptItems = 200;

// Where the conversation of the book in `root` is kept: a file in
// "talewick/chats" of the state folder, named after the book folder's real
// path (two spellings of one folder share it); none when that path cannot
// be found (the folder is gone).
std::optional<std::filesystem::path> file(const std::filesystem::path &root);

// The conversation kept for the book in `root`: empty when none is, or when
// its file cannot be read or is no conversation of this book (damaged, not a
// regular file, too large, written for another folder).
Conversation read(const std::filesystem::path &root);

// Keeps the conversation for the book in `root`, replacing what was kept in
// one step, readable by the user only. False when it cannot be written: it
// is then in memory only.
bool write(const std::filesystem::path &root, const Conversation &conversation);

} // namespace plumet::ChatFile
