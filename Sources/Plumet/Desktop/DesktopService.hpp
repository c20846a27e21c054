#pragma once

#include <utility>

// The application reaches the desktop (the beep, dialogs, alerts, the file
// manager, the browser, the terminal) only through small interfaces of our
// own, one per service, so that tests can stand in for the desktop. The
// pattern, for a service `Beeper`:
//
//   class Beeper { public: virtual ~Beeper() = default; virtual void beep() = 0; };
//   template <> Beeper &Desktop::systemService<Beeper>();   // in Beeper.hpp;
//                                                          // Beeper.cpp defines it
//   Desktop::service<Beeper>().beep();                     // the code that beeps
//   Desktop::StandIn<Beeper> standIn(countingBeeper);      // a test, for its scope
//
// All of it is used on the GUI thread only.
namespace plumet::Desktop {

// The desktop's own implementation of a service; each service's .cpp
// specialises it.
template <class Service> Service &systemService();

namespace detail {
template <class Service> inline Service *standIn = nullptr;
}

// The implementation in use: a test's stand-in while one is installed, else
// the desktop's own.
template <class Service> Service &service() {
    if (Service *replacement = detail::standIn<Service>)
        return *replacement;
    return systemService<Service>();
}

// Installs a stand-in for a service for the lifetime of this object.
template <class Service> class StandIn {
  public:
    explicit StandIn(Service &replacement)
        : previous_(std::exchange(detail::standIn<Service>, &replacement)) {}
    ~StandIn() { detail::standIn<Service> = previous_; }
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

  private:
    Service *previous_;
};

} // namespace plumet::Desktop
