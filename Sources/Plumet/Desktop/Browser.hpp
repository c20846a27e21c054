#pragma once

#include "Desktop/DesktopService.hpp"

#include <QUrl>

namespace plumet {

// The author's default web browser.
class Browser {
  public:
    virtual ~Browser() = default;
    // Opens the address; when no browser can be started, the author is told
    // in an alert what to install.
    virtual void open(const QUrl &address) = 0;
};

template <> Browser &Desktop::systemService<Browser>();

} // namespace plumet
