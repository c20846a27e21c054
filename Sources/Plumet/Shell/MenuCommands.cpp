#include "Shell/MenuCommands.hpp"

#include "Desktop/FileManager.hpp"
#include "Store/BookStore.hpp"

namespace plumet {

namespace {

struct PageScriptText {
    const char *verb;
    std::vector<std::string> argumentsBefore;
    const char *message;
};

PageScriptText textOf(MenuCommands::PageScript script) {
    switch (script) {
    case MenuCommands::PageScript::insertPageAfter:
        return {"insert-page", {"after"}, "New page after "};
    case MenuCommands::PageScript::splitPage:
        return {"split", {}, "Split page "};
    case MenuCommands::PageScript::deletePage:
        return {"delete-page", {}, "Deleted page "};
    }
    return {"", {}, ""};
}

} // namespace

std::string MenuCommands::pageScriptMessage(const BookStore &store, PageScript script,
                                            const std::string &pageID) {
    std::size_t number = store.shown().number(pageID).value_or(0);
    return textOf(script).message + std::to_string(number);
}

void MenuCommands::runPageScript(BookStore *store, PageScript script) {
    if (!store || !store->selection())
        return;
    std::string pageID = *store->selection();
    PageScriptText text = textOf(script);
    // The command is made from the id as a value: whatever the id holds, it
    // stays one argument of this one command.
    std::vector<std::string> arguments = text.argumentsBefore;
    arguments.push_back(pageID);
    store->run({BookStore::command(text.verb, std::move(arguments))},
               pageScriptMessage(*store, script, pageID));
}

void MenuCommands::openSheet(BookStore *store, BookSheet sheet) {
    if (store)
        store->setSheet(sheet);
}

void MenuCommands::showBookFolder(BookStore *store) {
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
