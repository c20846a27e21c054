/*
 * Gives the desktop's own Beeper: one static SystemBeeper, made on first use, that beeps through
 * QApplication.
 */
#include "Desktop/Beeper.hpp"

#include <QApplication>

namespace plumet {

namespace {

class SystemBeeper final : public Beeper {
  public:
    void beep() override { QApplication::beep(); }
};

} // namespace

template <> Beeper &Desktop::systemService<Beeper>() {
    static SystemBeeper beeper;
    return beeper;
}

} // namespace plumet
