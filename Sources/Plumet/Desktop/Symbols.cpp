#include "Desktop/Symbols.hpp"

#include <QStandardPaths>
#include <QString>
#include <QStringList>

// The application's resources live in the static library PlumetApp, whose
// unreferenced objects a linker drops: registered by hand, once.
static void registerResources() { Q_INIT_RESOURCE(Plumet); }

namespace plumet {

void Desktop::useIconTheme() {
    // Some platforms (the offscreen one among them) give Qt no icon folders
    // of their own: the desktop's data folders are where themes lie.
    QStringList folders = QIcon::themeSearchPaths();
    for (const QString &folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory)) {
        if (!folders.contains(folder))
            folders.append(folder);
    }
    if (!folders.contains("/usr/share/icons"))
        folders.append("/usr/share/icons");
    QIcon::setThemeSearchPaths(folders);
    QIcon::setThemeName("breeze");
    QIcon::setFallbackThemeName("hicolor");
}

QIcon Desktop::symbol(const char *name) { return QIcon::fromTheme(QString::fromLatin1(name)); }

QIcon Desktop::applicationIcon() {
    static const QIcon icon = [] {
        registerResources();
        return QIcon(":/icons/org.talewick.Plumet.svg");
    }();
    return icon;
}

} // namespace plumet
