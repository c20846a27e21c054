#include "Store/ChatFile.hpp"

#include "Desktop/QtText.hpp"

#include "Base/HomeFolder.hpp"
#include "Base/UserFiles.hpp"
#include "History/BookHistory.hpp"
#include "History/HistoryFactory.hpp"
#include "History/Snapshot/SnapshotHistory.hpp"
#include "Storage/BookIO.hpp"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

namespace {

// A conversation file larger than this is none of ours.
constexpr std::size_t largestFile = 16 << 20;

constexpr std::array<std::pair<ChatItem::Who, const char *>, 3> whoNames{{
    {ChatItem::Who::author, "author"},
    {ChatItem::Who::ai, "ai"},
    {ChatItem::Who::app, "app"},
}};

QJsonArray textsJSON(const std::vector<std::string> &texts) {
    QJsonArray array;
    for (const std::string &text : texts)
        array.append(Desktop::toQString(text));
    return array;
}

std::vector<std::string> texts(const QJsonValue &value) {
    std::vector<std::string> texts;
    for (const QJsonValue &text : value.toArray())
        texts.push_back(Desktop::toUTF8(text.toString()));
    return texts;
}

QJsonObject itemJSON(const ChatItem &item) {
    auto who = std::find_if(whoNames.begin(), whoNames.end(),
                            [&](const auto &name) { return name.first == item.who; });
    QJsonObject object{
        {"id", item.id.toString(QUuid::WithoutBraces)}, {"who", QString(who->second)},
        {"text", Desktop::toQString(item.text)},        {"log", textsJSON(item.log)},
        {"commands", textsJSON(item.commands)},         {"remaining", textsJSON(item.remaining)}};
    if (item.version)
        object["version"] = Desktop::toQString(*item.version);
    return object;
}

// An item of a file written by another version of the application, or by
// hand, that names no speaker this one knows is left out.
std::optional<ChatItem> item(const QJsonObject &object) {
    QString whoName = object["who"].toString();
    auto who = std::find_if(whoNames.begin(), whoNames.end(),
                            [&](const auto &name) { return whoName == name.second; });
    if (who == whoNames.end())
        return std::nullopt;
    ChatItem item{.who = who->first,
                  .text = Desktop::toUTF8(object["text"].toString()),
                  .log = texts(object["log"]),
                  .commands = texts(object["commands"]),
                  .remaining = texts(object["remaining"])};
    if (QUuid id(object["id"].toString()); !id.isNull())
        item.id = id;
    if (object["version"].isString())
        item.version = Desktop::toUTF8(object["version"].toString());
    return item;
}

QJsonObject conversationJSON(const fs::path &folder, const ChatFile::Conversation &conversation) {
    QJsonArray chat;
    std::size_t first = conversation.chat.size() > ChatFile::keptItems
                            ? conversation.chat.size() - ChatFile::keptItems
                            : 0;
    for (std::size_t i = first; i < conversation.chat.size(); ++i)
        chat.append(itemJSON(conversation.chat[i]));
    return {{"folder", Desktop::fromPath(folder)},
            {"chat", chat},
            {"unfinished", textsJSON(conversation.unfinished)}};
}

ChatFile::Conversation conversation(const QJsonObject &object) {
    ChatFile::Conversation conversation;
    for (const QJsonValue &value : object["chat"].toArray()) {
        if (std::optional<ChatItem> read = item(value.toObject()))
            conversation.chat.push_back(std::move(*read));
    }
    conversation.unfinished = texts(object["unfinished"]);
    return conversation;
}

// The conversations the file keeps for the owner's book, one for each
// folder, the one written last at the end; none when the file is missing,
// unreadable or another book's (copied over from its place).
QJsonArray keptConversations(const ChatFile::Owner &owner) {
    std::optional<std::string> stored = UserFiles::read(ChatFile::file(owner), largestFile);
    if (!stored)
        return {};
    QJsonObject kept = QJsonDocument::fromJson(QByteArray::fromStdString(*stored)).object();
    if (kept["book"].toString() != Desktop::toQString(owner.book))
        return {};
    return kept["folders"].toArray();
}

bool writeConversations(const ChatFile::Owner &owner, const QJsonArray &folders) {
    QJsonObject kept{{"book", Desktop::toQString(owner.book)}, {"folders", folders}};
    return UserFiles::write(ChatFile::file(owner),
                            QJsonDocument(kept).toJson(QJsonDocument::Compact).toStdString());
}

fs::path folderOf(const QJsonValue &conversation) {
    return Desktop::toPath(conversation.toObject()["folder"].toString());
}

// Whether `folder` still holds the owner's book. A folder with no history
// holds none: opening one there would make one.
bool holdsBook(const fs::path &folder, const ChatFile::Owner &owner) {
    std::error_code error;
    if (!BookIO::isBook(folder))
        return false;
    if (!fs::exists(fs::symlink_status(folder / ".git", error)) &&
        !fs::exists(fs::symlink_status(folder / SnapshotHistory::folderName, error)))
        return false;
    try {
        std::unique_ptr<BookHistory> history = HistoryFactory::open(folder, true);
        std::optional<ChatFile::Owner> there = ChatFile::owner(folder, *history);
        return there && there->book == owner.book;
    } catch (...) {
        // A history that cannot be opened there holds no book of ours.
        return false;
    }
}

} // namespace

std::optional<ChatFile::Owner> ChatFile::owner(const fs::path &folder, const BookHistory &history) {
    std::error_code error;
    fs::path real = fs::canonical(folder, error);
    if (error)
        return std::nullopt;
    std::optional<Version> first = history.firstVersion();
    if (!first)
        return Owner{"folder " + real.string(), real};
    // A git version's id names its contents and dates; an id of the built-in
    // store is drawn at random, eight digits long: its date, to the
    // microsecond, goes with it.
    std::string book = history.kind() + " " + first->id;
    if (history.kind() != "git") {
        auto micro =
            std::chrono::duration_cast<std::chrono::microseconds>(first->date.time_since_epoch());
        // Appended piece by piece: GCC 12 takes a sum appended whole for an
        // overlapping copy (-Wrestrict).
        book += ' ';
        book += std::to_string(micro.count());
    }
    return Owner{std::move(book), std::move(real)};
}

fs::path ChatFile::file(const Owner &owner) {
    QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(owner.book), QCryptographicHash::Sha256);
    return HomeFolder::stateFolder() / "talewick" / "chats" /
           (digest.toHex().toStdString() + ".json");
}

ChatFile::Conversation ChatFile::read(const Owner &owner) {
    QJsonArray folders = keptConversations(owner);
    for (const QJsonValue &kept : folders) {
        if (folderOf(kept) == owner.folder)
            return conversation(kept.toObject());
    }
    // The book moved here: the conversation of the folder it left, the one
    // written last, comes with it.
    for (qsizetype i = folders.size() - 1; i >= 0; --i) {
        if (holdsBook(folderOf(folders[i]), owner))
            continue;
        QJsonObject moved = folders[i].toObject();
        moved["folder"] = Desktop::fromPath(owner.folder);
        folders.removeAt(i);
        folders.append(moved);
        writeConversations(owner, folders);
        return conversation(moved);
    }
    return {};
}

bool ChatFile::write(const Owner &owner, const Conversation &conversation) {
    QJsonArray folders = keptConversations(owner);
    for (qsizetype i = folders.size() - 1; i >= 0; --i) {
        if (folderOf(folders[i]) == owner.folder)
            folders.removeAt(i);
    }
    // A folder where nothing is said keeps no conversation, which a book
    // moved elsewhere could take for its own (a copy tried out and
    // emptied, then thrown away).
    if (!conversation.chat.empty() || !conversation.unfinished.empty())
        folders.append(conversationJSON(owner.folder, conversation));
    return writeConversations(owner, folders);
}

} // namespace plumet
