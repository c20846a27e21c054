#pragma once

#include "Desktop/DesktopService.hpp"

#include <QUrl>

namespace plumet {

// The author's default web browser.
class Browser {
  public:
    virtual ~Browser() = default;
    virtual void open(const QUrl &address) = 0;
};

template <> Browser &Desktop::systemService<Browser>();

} // namespace plumet
