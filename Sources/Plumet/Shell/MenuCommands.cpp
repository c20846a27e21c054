/*
 * Each menu command returns at once when it is given no store; otherwise it forwards to the
 * matching store call.
 */
#include "Shell/MenuCommands.hpp"

#include "Desktop/FileManager.hpp"
#include "Store/BookStore.hpp"

namespace plumet {

void MenuCommands::runPageScript(BookStore *store, PageScript script) {
    // The page commands also need a selected page; without one they do nothing.
    if (!store || !store->selection())
        return;
    // Copied into its own string, so the page call gets an ID that is separate from the selection
    // itself.
    std::string pageID = *store->selection();
    switch (script) {
    case PageScript::insertPageAfter:
        store->insertPageAfter(pageID);
        return;
    case PageScript::splitPage:
        store->splitPage(pageID);
        return;
    case PageScript::deletePage:
        store->deletePage(pageID);
        return;
    }
}

void MenuCommands::openSheet(BookStore *store, BookSheet sheet) {
    if (store)
        store->setSheet(sheet);
}

void MenuCommands::showBookFolder(BookStore *store) {
    // Passes the session's root, the book folder, to the desktop's file manager service.
    if (store)
        Desktop::service<FileManager>().showItem(store->session().root());
}

void MenuCommands::checkEveryPage(BookStore *store) {
    if (store)
        store->recheck();
}

void MenuCommands::undo(BookStore *store) {
    if (store)
        store->undo();
}

void MenuCommands::redo(BookStore *store) {
    if (store)
        store->redo();
}

} // namespace plumet
