#pragma once

#include "Shell/UpdateFeed.hpp"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace plumet {

// Where the publisher's update feed lies and the key that signs it. Both are
// values of the released build (the CMake cache values PLUMET_UPDATE_FEED
// and PLUMET_UPDATE_PUBLIC_KEY), empty unless its publisher sets them.
struct UpdateSettings {
    QString feedURL;      // https
    QByteArray publicKey; // base64 of the Ed25519 public key's 32 bytes

    bool complete() const { return !feedURL.isEmpty() && !publicKey.isEmpty(); }
    static UpdateSettings ofThisBuild();
};

// Looks for a newer version in the publisher's feed and tells the author of
// it in a window whose button opens the download page in the browser.
// Installing is the package manager's business: nothing is downloaded or run.
class UpdateController : public QObject {
    Q_OBJECT

  public:
    // A check the application makes by itself, or one the author asked for
    // ("Check for Updates…"), which also says when there is nothing new or
    // the feed cannot be reached.
    enum class Check { scheduled, asked };

    explicit UpdateController(UpdateSettings settings, QObject *parent = nullptr);

    // Fetches the feed and, when it is the publisher's and lists a newer
    // version than this one, shows the update window. Returns at once.
    void checkForUpdates(Check check);

    // The address fetched: PLUMET_FEED_OVERRIDE when it is set, else the
    // build's feed.
    QUrl feedURL() const;

    // What the last finished check found.
    const std::optional<UpdateRelease> &lastFound() const { return lastFound_; }

  signals:
    // A check ended, whatever it found.
    void checkFinished();

  private:
    void take(const QByteArray &feed, Check check);

    UpdateSettings settings_;
    QNetworkAccessManager network_;
    std::optional<UpdateRelease> lastFound_;
};

// The application's one point of contact with updates. `start` makes the
// controller only when the build carries both the feed address and the key;
// without them the application never checks.
class Updater {
  public:
    static Updater &shared();

    Updater() = default;
    ~Updater();
    Updater(const Updater &) = delete;
    Updater &operator=(const Updater &) = delete;

    // With the build's settings; also checks once, a little after launch.
    void start();
    // With the given settings; replaces any controller made before.
    void start(const UpdateSettings &settings);

    // The controller, or none when the settings were incomplete.
    UpdateController *controller() const { return controller_; }

    // The feed address to use instead of the build's: the value of
    // PLUMET_FEED_OVERRIDE when it is set (even empty), else none.
    static std::optional<QString> feedURLOverride();

  private:
    QPointer<UpdateController> controller_;
};

} // namespace plumet
