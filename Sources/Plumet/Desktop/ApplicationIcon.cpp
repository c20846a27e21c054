#include "Desktop/ApplicationIcon.hpp"

// The application's resources live in the static library PlumetApp, whose
// unreferenced objects a linker drops: registered by hand, once.
static void registerResources() { Q_INIT_RESOURCE(Plumet); }

namespace plumet {

QIcon Desktop::applicationIcon() {
    static const QIcon icon = [] {
        registerResources();
        return QIcon(":/icons/org.talewick.Plumet.svg");
    }();
    return icon;
}

} // namespace plumet
