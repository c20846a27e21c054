#pragma once

class QWidget;

namespace plumet::Desktop {

// Shows a window in front of the others and gives it the focus.
void bringToFront(QWidget *window);

} // namespace plumet::Desktop
