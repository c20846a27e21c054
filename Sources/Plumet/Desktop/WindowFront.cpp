#include "Desktop/WindowFront.hpp"

#include <QGuiApplication>
#include <QWidget>

namespace plumet {

void Desktop::bringToFront(QWidget *window) {
    window->show();
    // The offscreen platform has no stacking order (and says so on every
    // raise); activation alone brings a window forward there.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->raise();
    window->activateWindow();
}

} // namespace plumet
