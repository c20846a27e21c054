#pragma once

#include "Store/SidePanel.hpp"

class QWidget;

namespace plumet {

class BookStore;

// Makes the view of one side panel over the window's store, anew each time
// the right panel switches to it, so that its own state starts fresh: the
// panel inside a frameless scroll area that scrolls it when it is taller
// than the column. The widget belongs to `parent`.
QWidget *makePanel(SidePanel panel, BookStore &store, QWidget *parent);

} // namespace plumet
