#include "Store/ChatFile.hpp"

#include "Desktop/QtText.hpp"

#include "Base/HomeFolder.hpp"
#include "Base/UserFiles.hpp"
#include "History/BookHistory.hpp"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <charconv>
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

// Numbers of 64 bits are kept as decimal text: JSON's numbers hold 53.
QJsonObject identityJSON(const FolderIdentity &identity) {
    QJsonObject object{{"device", QString::number(identity.device)},
                       {"inode", QString::number(identity.inode)}};
    if (identity.born)
        object["born"] = QString::number(*identity.born);
    return object;
}

template <class Number> std::optional<Number> numberIn(const QJsonValue &value) {
    if (!value.isString())
        return std::nullopt;
    std::string text = value.toString().toStdString();
    Number number{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// The identity of a folder kept with its conversation.
std::optional<FolderIdentity> identityIn(const QJsonValue &value) {
    QJsonObject object = value.toObject();
    std::optional<unsigned long long> device = numberIn<unsigned long long>(object["device"]);
    std::optional<unsigned long long> inode = numberIn<unsigned long long>(object["inode"]);
    if (!device || !inode)
        return std::nullopt;
    FolderIdentity identity{*device, *inode, std::nullopt};
    if (object.contains("born")) {
        identity.born = numberIn<long long>(object["born"]);
        if (!identity.born)
            return std::nullopt;
    }
    return identity;
}

QJsonObject conversationJSON(const ChatFile::Owner &owner,
                             const ChatFile::Conversation &conversation) {
    QJsonArray chat;
    std::size_t first = conversation.chat.size() > ChatFile::keptItems
                            ? conversation.chat.size() - ChatFile::keptItems
                            : 0;
    for (std::size_t i = first; i < conversation.chat.size(); ++i)
        chat.append(itemJSON(conversation.chat[i]));
    QJsonObject kept{{"folder", Desktop::fromPath(owner.folder)},
                     {"chat", chat},
                     {"unfinished", textsJSON(conversation.unfinished)}};
    if (owner.identity)
        kept["identity"] = identityJSON(*owner.identity);
    return kept;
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

// The newest version that an answer of the conversation made, if any.
std::optional<std::string> newestVersionMade(const QJsonObject &kept) {
    QJsonArray chat = kept["chat"].toArray();
    for (qsizetype i = chat.size() - 1; i >= 0; --i) {
        QJsonValue version = chat[i].toObject()["version"];
        if (version.isString())
            return Desktop::toUTF8(version.toString());
    }
    return std::nullopt;
}

// Whether the folder's history holds what a conversation made: a folder
// copied before the answers came lacks their versions. A conversation that
// made none has nothing to tell. A history that cannot be read throws
// (CommandError): it may hold them.
bool witnessed(const QJsonObject &kept, const BookHistory &history) {
    std::optional<std::string> made = newestVersionMade(kept);
    if (!made)
        return true;
    for (const Version &version : history.log(BookHistory::undoWindow)) {
        if (version.id == *made)
            return true;
    }
    return false;
}

// Whether a conversation kept was made in the owner's folder. One kept by an
// earlier version of the application, which kept no identity, and any where
// the file system does not tell, is the folder's at its path only. Else it
// must name the folder itself: its number (and device, for one kept at
// another path; a device mounted again may be given another number, but a
// folder does not move off its device) and its birth time; where either
// birth time is unknown, the folder's history must hold what it made, as a
// folder made where another was removed may be given that one's number.
bool madeIn(const QJsonObject &kept, const ChatFile::Owner &owner, const BookHistory &history) {
    bool samePath = folderOf(kept) == owner.folder;
    if (!kept.contains("identity") || !owner.identity)
        return samePath;
    std::optional<FolderIdentity> identity = identityIn(kept["identity"]);
    if (!identity)
        return false;
    if (samePath)
        identity->device = owner.identity->device;
    if (std::optional<bool> same = identity->sameFolderAs(*owner.identity))
        return *same;
    return witnessed(kept, history);
}

// Whether a conversation kept is the one `write` replaces: kept at the
// owner's path for this folder, or for one that was removed and whose
// number the folder was given. One kept there for another folder, which
// may have been moved away, stays.
bool replacedBy(const QJsonObject &kept, const ChatFile::Owner &owner) {
    if (folderOf(kept) != owner.folder)
        return false;
    if (!kept.contains("identity") || !owner.identity)
        return true;
    std::optional<FolderIdentity> identity = identityIn(kept["identity"]);
    return !identity || identity->inode == owner.identity->inode;
}

// The conversation kept for the owner (ChatFile::read); throws when one
// must be witnessed by a history that cannot be read.
ChatFile::Conversation keptFor(const ChatFile::Owner &owner, const BookHistory &history) {
    QJsonArray folders = keptConversations(owner);
    for (const QJsonValue &kept : folders) {
        if (folderOf(kept) == owner.folder && madeIn(kept.toObject(), owner, history))
            return conversation(kept.toObject());
    }
    // The folder moved here: its conversation, kept where it stood, comes
    // with it.
    for (qsizetype i = folders.size() - 1; i >= 0; --i) {
        QJsonObject moved = folders[i].toObject();
        if (folderOf(moved) == owner.folder || !madeIn(moved, owner, history))
            continue;
        moved["folder"] = Desktop::fromPath(owner.folder);
        folders.removeAt(i);
        folders.append(moved);
        writeConversations(owner, folders);
        return conversation(moved);
    }
    return {};
}

} // namespace

std::optional<ChatFile::Owner> ChatFile::owner(const fs::path &folder,
                                               const std::optional<BookMark> &mark) {
    std::error_code error;
    fs::path real = fs::canonical(folder, error);
    if (error)
        return std::nullopt;
    std::optional<FolderIdentity> identity = FolderIdentity::of(real);
    if (!mark)
        return Owner{"folder " + real.string(), real, identity};
    // A git version's id names its contents and dates; an id of the built-in
    // store is drawn at random, eight digits long: its date, to the
    // microsecond, goes with it.
    std::string book = mark->kind + " " + mark->first.id;
    if (mark->kind != "git") {
        auto micro = std::chrono::duration_cast<std::chrono::microseconds>(
            mark->first.date.time_since_epoch());
        // Appended piece by piece: GCC 12 takes a sum appended whole for an
        // overlapping copy (-Wrestrict).
        book += ' ';
        book += std::to_string(micro.count());
    }
    return Owner{std::move(book), std::move(real), identity};
}

fs::path ChatFile::file(const Owner &owner) {
    QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(owner.book), QCryptographicHash::Sha256);
    return HomeFolder::stateFolder() / "talewick" / "chats" /
           (digest.toHex().toStdString() + ".json");
}

std::optional<ChatFile::Conversation> ChatFile::read(const Owner &owner,
                                                     const BookHistory &history) {
    try {
        return keptFor(owner, history);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

bool ChatFile::write(const Owner &owner, const Conversation &conversation) {
    QJsonArray folders = keptConversations(owner);
    for (qsizetype i = folders.size() - 1; i >= 0; --i) {
        if (replacedBy(folders[i].toObject(), owner))
            folders.removeAt(i);
    }
    // A folder where nothing is said keeps no conversation, which a book
    // moved elsewhere could take for its own (a copy tried out and
    // emptied, then thrown away).
    if (!conversation.chat.empty() || !conversation.unfinished.empty())
        folders.append(conversationJSON(owner, conversation));
    return writeConversations(owner, folders);
}

} // namespace plumet
