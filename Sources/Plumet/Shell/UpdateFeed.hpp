#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace plumet {

// The publisher's list of released versions, as the update checker reads it.
// The feed is a text file whose first line is the Ed25519 signature (base64)
// of everything after that line, and everything after it a JSON document:
//
//   {"releases": [{"version": "0.2.0", "notes": "What changed…",
//                  "page": "https://…/download"}, …]}
//
// A feed is believed only when the signature is the publisher's: a feed
// address that was taken over, or a feed changed on its way, shows nothing.
struct UpdateRelease {
    QString version;
    QString notes;
    QUrl page; // where the author downloads it, in the browser

    bool operator==(const UpdateRelease &) const = default;
};

struct UpdateFeed {
    std::vector<UpdateRelease> releases;

    // Checks the signature with the public key (base64 of its 32 bytes)
    // and reads the releases. Returns none when the signature is not the
    // key's or the document is not a feed; `problem` then says why, for the
    // log. Releases without a version or with a page that is not an https
    // (or http) address are left out.
    static std::optional<UpdateFeed> read(const QByteArray &feed, const QByteArray &publicKey,
                                          QString *problem = nullptr);

    // The release with the highest version above `current`, if any.
    std::optional<UpdateRelease> newerThan(const QString &current) const;

    bool operator==(const UpdateFeed &) const = default;
};

// Compares dotted version numbers part by part, numbers as numbers ("0.10"
// after "0.9", "1.2" equal to "1.2.0"): negative, zero or positive.
int compareVersions(const QString &a, const QString &b);

} // namespace plumet
