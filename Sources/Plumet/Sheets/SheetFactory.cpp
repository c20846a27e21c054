#include "Sheets/SheetFactory.hpp"

namespace plumet {

// The sheets are not made yet: the book window presents nothing.
QDialog *makeSheet(BookSheet, BookStore &, QWidget *) { return nullptr; }

} // namespace plumet
