#pragma once

#include <QLocalServer>
#include <QObject>
#include <QStringList>

namespace plumet {

// One running application per user: the first launch listens on a local
// socket in the user's runtime folder (owner-only); a later launch hands it
// the paths it was given and ends, and the first opens them.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // `socket`: the socket's full path (the default one in the runtime
    // folder when empty).
    explicit SingleInstance(QString socket = {}, QObject *parent = nullptr);

    // Hands the paths (made absolute here, against this process's folder) to
    // the running instance and returns true; when none runs, becomes the
    // running instance and returns false. A fresh launch calls it once.
    bool handOverOrListen(const QStringList &paths);

    const QString &socketPath() const { return socket_; }
    static QString defaultSocketPath();

  signals:
    // A later launch handed over its paths (none: it was started plain).
    void pathsReceived(const QStringList &paths);

  private:
    bool handOver(const QStringList &paths);
    void accept();

    QString socket_;
    QLocalServer server_;
};

} // namespace plumet
