/*
 * Turns each BookSheet value into a freshly built sheet dialog for the given store and parent, so
 * every call makes a new dialog.
 */
#include "Sheets/SheetFactory.hpp"

#include "Sheets/BookSettingsSheet.hpp"
#include "Sheets/CharactersSheet.hpp"
#include "Sheets/CompareSheet.hpp"
#include "Sheets/EditionsSheet.hpp"
#include "Sheets/ExportSheet.hpp"
#include "Sheets/PictureSheet.hpp"

namespace plumet {

QDialog *makeSheet(BookSheet sheet, BookStore &store, QWidget *parent) {
    switch (sheet) {
    case BookSheet::characters:
        return new CharactersSheet(store, parent);
    case BookSheet::picture:
        return new PictureSheet(store, parent);
    case BookSheet::editions:
        return new EditionsSheet(store, parent);
    case BookSheet::exportBook:
        return new ExportSheet(store, parent);
    case BookSheet::settings:
        return new BookSettingsSheet(store, parent);
    case BookSheet::compare:
        return new CompareSheet(store, parent);
    }
    // Reached only for a value that none of the cases lists, such as one cast from an unlisted
    // integer; callers then get null.
    return nullptr;
}

} // namespace plumet
