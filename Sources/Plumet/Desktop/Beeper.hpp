#pragma once

#include "Desktop/DesktopService.hpp"

namespace plumet {

// The system beep: undo or redo with nothing to do.
class Beeper {
  public:
    virtual ~Beeper() = default;
    virtual void beep() = 0;
};

template <> Beeper &Desktop::systemService<Beeper>();

} // namespace plumet
