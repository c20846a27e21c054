#pragma once

#include "Store/BookSheet.hpp"

class QDialog;
class QWidget;

namespace plumet {

class BookStore;

// Makes the sheet the store's `sheet` names, anew each time it is presented:
// a window-modal dialog over `parent` that the book window opens with
// `open()` and closes when the store's `sheet` is cleared; closing it by
// itself clears the store's `sheet`. Null while there is no such sheet.
QDialog *makeSheet(BookSheet sheet, BookStore &store, QWidget *parent);

} // namespace plumet
