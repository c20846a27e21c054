#include "Store/ChatFile.hpp"

#include "Desktop/QtText.hpp"

#include "Storage/BookPaths.hpp"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>

namespace plumet {

namespace fs = std::filesystem;

namespace {

const fs::path place = fs::path(".cache") / "chat.json";

// A conversation file larger than this is none of ours.
constexpr qint64 largestFile = 16 << 20;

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

// Where the file is, when reaching it does not lead out of the book.
std::optional<fs::path> file(const fs::path &root) {
    if (BookPaths::linkOut(root, place))
        return std::nullopt;
    return root / place;
}

} // namespace

ChatFile::Conversation ChatFile::read(const fs::path &root) {
    std::optional<fs::path> path = file(root);
    std::error_code error;
    if (!path || !fs::is_regular_file(*path, error))
        return {};
    QFile stored(Desktop::fromPath(*path));
    if (stored.size() > largestFile || !stored.open(QIODevice::ReadOnly))
        return {};
    QJsonObject kept = QJsonDocument::fromJson(stored.readAll()).object();
    Conversation conversation;
    for (const QJsonValue &value : kept["chat"].toArray()) {
        if (std::optional<ChatItem> read = item(value.toObject()))
            conversation.chat.push_back(std::move(*read));
    }
    for (const QJsonValue &value : kept["waiting"].toArray()) {
        QJsonObject waiting = value.toObject();
        conversation.waiting.push_back({QUuid(waiting["request"].toString()),
                                        Desktop::toUTF8(waiting["provider"].toString()),
                                        Desktop::toUTF8(waiting["text"].toString())});
    }
    return conversation;
}

bool ChatFile::write(const fs::path &root, const Conversation &conversation) {
    std::optional<fs::path> path = file(root);
    if (!path)
        return false;
    std::error_code error;
    fs::create_directory(path->parent_path(), error);
    if (error)
        return false;
    QJsonArray chat;
    std::size_t first =
        conversation.chat.size() > keptItems ? conversation.chat.size() - keptItems : 0;
    for (std::size_t i = first; i < conversation.chat.size(); ++i)
        chat.append(itemJSON(conversation.chat[i]));
    QJsonArray waiting;
    for (const Waiting &request : conversation.waiting) {
        waiting.append(QJsonObject{{"request", request.request.toString(QUuid::WithoutBraces)},
                                   {"provider", Desktop::toQString(request.provider)},
                                   {"text", Desktop::toQString(request.text)}});
    }
    // Written whole, in place of the file before, or not at all.
    QSaveFile saved(Desktop::fromPath(*path));
    if (!saved.open(QIODevice::WriteOnly))
        return false;
    saved.write(QJsonDocument(QJsonObject{{"chat", chat}, {"waiting", waiting}})
                    .toJson(QJsonDocument::Compact));
    saved.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return saved.commit();
}

} // namespace plumet
