/*
 * Gives the desktop's own Browser, one static SystemBrowser made on first use, which hands the
 * address to QDesktopServices and falls back to an alert that names what to install.
 */
#include "Desktop/Browser.hpp"

#include "Desktop/Dialogs.hpp"

#include <QDesktopServices>
#include <QObject>

namespace plumet {

namespace {

class SystemBrowser final : public Browser {
  public:
    void open(const QUrl &address) override {
        if (QDesktopServices::openUrl(address))
            return;
        // Reached only when openUrl reports failure; the message is shown modally through the
        // Dialogs service.
        Desktop::service<Dialogs>().alert(
            QString("No web browser could be opened for %1. Install one (on Debian, for "
                    "example, the packages firefox-esr and xdg-utils), then try again.")
                .arg(address.toString()));
    }
};

} // namespace

template <> Browser &Desktop::systemService<Browser>() {
    static SystemBrowser browser;
    return browser;
}

} // namespace plumet
