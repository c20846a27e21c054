#include "Shell/SingleInstance.hpp"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace plumet {

namespace {

// A hand-over is a list of paths; anything far larger is not one.
constexpr qint64 messageLimit = 1 << 20;
constexpr int waitMs = 3000;

// Only a process of this user may hand over paths (the socket's folder and
// mode already keep others out; this holds even if they did not).
bool sameUser(const QLocalSocket &socket) {
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                     &length) != 0)
        return false;
    return peer.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString socket, QObject *parent)
    : QObject(parent), socket_(socket.isEmpty() ? defaultSocketPath() : std::move(socket)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

QString SingleInstance::defaultSocketPath() {
    // Qt makes the runtime folder owner-only when it has to make it.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           "/talewick-plumet.socket";
}

bool SingleInstance::handOverOrListen(const QStringList &paths) {
    // Two launches at once: one listens, the other hands over to it.
    QLockFile lock(socket_ + ".lock");
    lock.lock();
    if (handOver(paths))
        return true;
    QLocalServer::removeServer(socket_); // left by an instance that crashed
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socket_))
        qWarning("Talewick: cannot listen on %s: %s", qPrintable(socket_),
                 qPrintable(server_.errorString()));
    return false;
}

bool SingleInstance::handOver(const QStringList &paths) {
    QLocalSocket socket;
    socket.connectToServer(socket_);
    if (!socket.waitForConnected(waitMs))
        return false;
    QStringList absolute;
    for (const QString &path : paths)
        absolute.append(QFileInfo(path).absoluteFilePath());
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << absolute;
    socket.write(message);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(waitMs)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(waitMs);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket *socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            socket->abort();
            continue;
        }
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, received] {
            received->append(socket->readAll());
            if (received->size() > messageLimit)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
            received->append(socket->readAll());
            QStringList paths;
            if (received->size() <= messageLimit) {
                QDataStream in(received.get(), QIODevice::ReadOnly);
                in.setVersion(QDataStream::Qt_6_4);
                in >> paths;
                if (in.status() == QDataStream::Ok)
                    emit pathsReceived(paths);
            }
        });
    }
}

} // namespace plumet
