/*
 * Reads a signed update feed and picks the release to offer. `read` splits the bytes at the first
 * newline, checks the signature over exactly the bytes after it, parses those same bytes as JSON
 * and keeps each release with a version and a web page. `newerThan` then runs `compareVersions`
 * over those releases to keep the highest one above the running version.
 */
#include "Shell/UpdateFeed.hpp"

#include "Base/Ed25519.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace plumet {

namespace {

// Sets `problem` only when the caller passed one, and always yields none, so each refusal in
// `read` is a single return.
std::optional<UpdateFeed> refuse(QString *problem, const QString &why) {
    if (problem)
        *problem = why;
    return std::nullopt;
}

// Borrows the bytes without copying them; the view is good only while the QByteArray lives.
std::string_view view(const QByteArray &bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

std::optional<UpdateFeed> UpdateFeed::read(const QByteArray &feed, const QByteArray &publicKey,
                                           QString *problem) {
    qsizetype lineEnd = feed.indexOf('\n');
    if (lineEnd < 0)
        return refuse(problem, "the feed has no signature line");
    // Trimming drops the carriage return of a CRLF line end; with AbortOnBase64DecodingErrors, bad
    // base64 gives an empty array rather than partly decoded bytes.
    QByteArray signature = QByteArray::fromBase64(feed.left(lineEnd).trimmed(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    QByteArray key =
        QByteArray::fromBase64(publicKey.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    QByteArray document = feed.mid(lineEnd + 1);
    if (!Ed25519::verify(view(key), view(document), view(signature)))
        return refuse(problem, "the feed's signature is not the publisher's");

    QJsonParseError error;
    QJsonDocument json = QJsonDocument::fromJson(document, &error);
    // The parse error is not looked at: unparsable JSON gives a null document, which is no object
    // and so is refused here.
    if (!json.isObject() || !json.object().value("releases").isArray())
        return refuse(problem, "the feed lists no releases");
    UpdateFeed result;
    for (const QJsonValue &entry : json.object().value("releases").toArray()) {
        // An entry that is not an object reads as an empty one and is dropped for its empty
        // version.
        QJsonObject release = entry.toObject();
        QString version = release.value("version").toString().trimmed();
        QUrl page(release.value("page").toString(), QUrl::StrictMode);
        bool web = page.isValid() && (page.scheme() == "https" || page.scheme() == "http");
        if (version.isEmpty() || !web)
            continue;
        result.releases.push_back({version, release.value("notes").toString(), page});
    }
    // A feed whose releases were all left out still counts as read, with an empty list.
    return result;
}

std::optional<UpdateRelease> UpdateFeed::newerThan(const QString &current) const {
    std::optional<UpdateRelease> newest;
    for (const UpdateRelease &release : releases) {
        if (compareVersions(release.version, current) <= 0)
            continue;
        if (!newest || compareVersions(release.version, newest->version) > 0)
            newest = release;
    }
    return newest;
}

int compareVersions(const QString &a, const QString &b) {
    QStringList left = a.split('.');
    QStringList right = b.split('.');
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        QString x = i < left.size() ? left[i] : QStringLiteral("0");
        QString y = i < right.size() ? right[i] : QStringLiteral("0");
        // The leading digits as a number, then whatever follows as text: a
        // pre-release comes before its release ("2-beta" < "2-rc" < "2").
        auto split = [](const QString &part) {
            qsizetype digits = 0;
            while (digits < part.size() && part[digits].isDigit())
                ++digits;
            // A part with no leading digits, such as "beta", gets number 0 from the empty digit
            // string and keeps all of itself as the rest.
            return std::pair{part.left(digits).toULongLong(), part.mid(digits)};
        };
        auto [xNumber, xRest] = split(x);
        auto [yNumber, yRest] = split(y);
        if (xNumber != yNumber)
            return xNumber < yNumber ? -1 : 1;
        // "2" against "2-rc": both numbers are 2 and only the left rest is empty, so the left is
        // newer and 1 comes back.
        if (xRest.isEmpty() != yRest.isEmpty())
            return xRest.isEmpty() ? 1 : -1;
        if (int order = QString::compare(xRest, yRest); order != 0)
            return order < 0 ? -1 : 1;
    }
    return 0;
}

} // namespace plumet
