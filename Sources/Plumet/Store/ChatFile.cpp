#include "Store/ChatFile.hpp"

#include "Desktop/QtText.hpp"

#include "Base/HomeFolder.hpp"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plumet {

namespace fs = std::filesystem;

namespace {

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

// The book folder as the file system resolves it: links and "." or ".."
// steps followed, so that every spelling of one folder names one file.
std::optional<fs::path> realFolder(const fs::path &root) {
    std::error_code error;
    fs::path real = fs::canonical(root, error);
    if (error)
        return std::nullopt;
    return real;
}

fs::path fileOf(const fs::path &real) {
    QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(real.native()),
                                                 QCryptographicHash::Sha256);
    return HomeFolder::stateFolder() / "talewick" / "chats" /
           (digest.toHex().toStdString() + ".json");
}

// A file descriptor, closed on every road out.
struct OpenFile {
    explicit OpenFile(int descriptor) : descriptor(descriptor) {}
    ~OpenFile() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;

    int descriptor;
};

// The bytes of the regular file at `path`, read through no link and at most
// `largestFile` of them; none for anything else. A pipe standing there is
// not waited on.
std::optional<QByteArray> storedBytes(const fs::path &path) {
    OpenFile opened(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    int descriptor = opened.descriptor;
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > largestFile)
        return std::nullopt;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            return bytes;
        bytes.append(buffer, count);
        if (bytes.size() > largestFile)
            return std::nullopt; // it grew while read
    }
}

// The folders on the way to `folder` that are missing are made readable by
// the user only, as the state folder itself should be.
bool makeOwnerOnlyFolders(const fs::path &folder) {
    fs::path made;
    for (const fs::path &step : folder) {
        made /= step;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    std::error_code error;
    return fs::is_directory(folder, error);
}

QString bookName(const fs::path &real) { return Desktop::fromPath(real); }

} // namespace

std::optional<fs::path> ChatFile::file(const fs::path &root) {
    std::optional<fs::path> real = realFolder(root);
    if (!real)
        return std::nullopt;
    return fileOf(*real);
}

ChatFile::Conversation ChatFile::read(const fs::path &root) {
    std::optional<fs::path> real = realFolder(root);
    if (!real)
        return {};
    std::optional<QByteArray> stored = storedBytes(fileOf(*real));
    if (!stored)
        return {};
    QJsonObject kept = QJsonDocument::fromJson(*stored).object();
    // A file copied over from another book's place is not this book's.
    if (kept["book"].toString() != bookName(*real))
        return {};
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
    std::optional<fs::path> real = realFolder(root);
    if (!real)
        return false;
    fs::path path = fileOf(*real);
    if (!makeOwnerOnlyFolders(path.parent_path()))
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
    // A link standing in the file's place is replaced, not written through.
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error)))
        fs::remove(path, error);
    // Written whole, in place of the file before, or not at all.
    QSaveFile saved(Desktop::fromPath(path));
    if (!saved.open(QIODevice::WriteOnly))
        return false;
    saved.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    saved.write(
        QJsonDocument(QJsonObject{{"book", bookName(*real)}, {"chat", chat}, {"waiting", waiting}})
            .toJson(QJsonDocument::Compact));
    return saved.commit();
}

} // namespace plumet
