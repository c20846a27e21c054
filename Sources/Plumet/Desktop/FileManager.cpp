/*
 * Gives the desktop's own FileManager, one static SystemFileManager made on first use. It first
 * asks the freedesktop FileManager1 service on the session D-Bus to show the item selected,
 * waiting up to three seconds for a reply. Failing that, it opens the item's parent folder through
 * QDesktopServices. Only when both of these fail is the author told in an alert what to install.
 */
#include "Desktop/FileManager.hpp"

#include "Desktop/Dialogs.hpp"
#include "Desktop/QtText.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace plumet {

namespace {

class SystemFileManager final : public FileManager {
  public:
    void showItem(const std::filesystem::path &item) override {
        QUrl url = QUrl::fromLocalFile(Desktop::fromPath(item));
        // The freedesktop file manager interface selects the item; a desktop
        // without it gets the folder that holds the item.
        QDBusMessage call = QDBusMessage::createMethodCall(
            "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems");
        // ShowItems takes a list of URIs and a startup id; the empty string gives no startup id.
        call << QStringList{url.toString()} << QString();
        QDBusConnection bus = QDBusConnection::sessionBus();
        // An error reply, a timeout or a missing bus all fall through to opening the parent
        // folder.
        if (bus.isConnected() &&
            bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage)
            return;
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(Desktop::fromPath(item.parent_path()))))
            return;
        Desktop::service<Dialogs>().alert(
            QString("No file manager could be opened to show %1. Install one (on Debian, for "
                    "example, the packages thunar and xdg-utils), then try again.")
                .arg(Desktop::fromPath(item)));
    }
};

} // namespace

template <> FileManager &Desktop::systemService<FileManager>() {
    static SystemFileManager fileManager;
    return fileManager;
}

} // namespace plumet
