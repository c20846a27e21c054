#pragma once

#include "Store/BookSheet.hpp"

#include <string>

namespace plumet {

class BookStore;

// What the menu commands do to the book of the focused window. Each takes
// that window's store, or none when no book window has focus, and then
// does nothing, without a message or a sound.
namespace MenuCommands {

// The three page commands of the Page menu.
enum class PageScript { insertPageAfter, splitPage, deletePage };

// Runs the command on the selected page as one version named by the
// message and the page's place in the shown book's reading order ("Deleted
// page 3"; 0 for a page that is not in it). Nothing without a selection.
void runPageScript(BookStore *store, PageScript script);

// Opens one of the book window's sheets.
void openSheet(BookStore *store, BookSheet sheet);

// Shows the book folder selected in a file manager window.
void showBookFolder(BookStore *store);

void checkEveryPage(BookStore *store);
void undo(BookStore *store);
void redo(BookStore *store);

} // namespace MenuCommands

} // namespace plumet
