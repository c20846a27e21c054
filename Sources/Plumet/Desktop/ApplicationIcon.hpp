#pragma once

#include <QIcon>

namespace plumet::Desktop {

// The application's own icon (Resources/Icons/org.talewick.Plumet.svg, the
// one its desktop entry names).
QIcon applicationIcon();

} // namespace plumet::Desktop
