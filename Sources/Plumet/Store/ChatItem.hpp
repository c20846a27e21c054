#pragma once

#include <QUuid>

#include <optional>
#include <string>
#include <vector>

namespace plumet {

// One entry of a book window's assistant conversation.
struct ChatItem {
    // Who speaks: the author's request, an AI answer, or a note of the
    // application (a failure, a finished picture or edition).
    enum class Who { author, ai, app };

    QUuid id = QUuid::createUuid(); // identifies the item; new with every item
    Who who = Who::app;
    std::string text;
    std::vector<std::string> log;       // the log lines of what was applied
    std::vector<std::string> commands;  // the command lines applied
    std::optional<std::string> version; // the version the item made
    std::vector<std::string> remaining; // the messages of the problems left

    bool operator==(const ChatItem &) const = default;
};

} // namespace plumet
