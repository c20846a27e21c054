#include "Desktop/Browser.hpp"

#include <QDesktopServices>

namespace plumet {

namespace {

class SystemBrowser final : public Browser {
  public:
    void open(const QUrl &address) override { QDesktopServices::openUrl(address); }
};

} // namespace

template <> Browser &Desktop::systemService<Browser>() {
    static SystemBrowser browser;
    return browser;
}

} // namespace plumet
