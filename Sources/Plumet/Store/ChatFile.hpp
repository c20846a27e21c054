#pragma once

#include "Store/ChatItem.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// A book's assistant conversation, kept beside the book in its ".cache"
// folder (which no version, export or AI request holds), so that a window of
// the book opened later, also after the application has ended, shows it
// again. The requests sent and not yet answered are kept with it: when the
// application ends before an answer comes back (it quit anyway, or was
// ended), the conversation read again says so.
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

// The conversation kept for the book in `root`: empty when none is, or when
// its file cannot be read (missing, damaged, not a regular file, or reached
// through a link that leads out of the book).
Conversation read(const std::filesystem::path &root);

// Keeps the conversation for the book in `root`, replacing what was kept.
// False when it cannot be written (a folder the author may not write, a
// ".cache" that leads out of the book): it is then in memory only.
bool write(const std::filesystem::path &root, const Conversation &conversation);

} // namespace plumet::ChatFile
