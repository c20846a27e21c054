#include "OpenBook.hpp"

#include "Failure.hpp"
#include "Output.hpp"
#include "Paths.hpp"

#include "Storage/BookIO.hpp"

#include <exception>
#include <optional>

namespace twik {

// Opening a book whose built-in history log no longer reads sets that log
// aside and begins a new one: the older versions vanish from the list, so
// the author hears where they were kept.
static void tellOfDamagedLog(const plumet::BookSession &session) {
    if (auto kept = session.history().damagedLogKept())
        printError("warning: the book's version history could not be read; it was kept as " +
                   kept->string() + " and the history starts again from here.");
}

plumet::BookSession openBook(std::string_view typed, BookUse use) {
    std::optional<plumet::BookSession> opened;
    try {
        opened.emplace(fileAddress(typed));
    } catch (const std::exception &error) {
        fail(std::string(typed) + ": " + describe(error));
    }
    plumet::BookSession &session = *opened;
    tellOfDamagedLog(session);
    // A received book may hold a note of a change that no writer of it
    // left: it was set aside unused, and the author hears where.
    if (auto setAside = session.noteSetAside())
        printError("warning: " + *setAside);
    // A change stopped half way that cannot be finished yet: the book is
    // read as the folder holds it, and the author hears what stops it.
    if (auto unfinished = session.changeUnfinished(); unfinished && use != BookUse::changeAtOnce)
        printError("warning: " + *unfinished);
    if (use == BookUse::reading || use == BookUse::change)
        plumet::BookIO::refuseUnreadable(session.root(), use == BookUse::change
                                                             ? plumet::BookIO::Refusal::change
                                                             : plumet::BookIO::Refusal::read);
    return std::move(session);
}

std::string langOrMain(const std::optional<std::string> &lang, const plumet::Book &book) {
    return lang ? *lang : book.mainLanguage();
}

const plumet::Page &pageNamed(const plumet::Book &book, const std::string &typed) {
    auto id = book.pageID(typed);
    auto found = id ? book.pages.find(*id) : book.pages.end();
    if (found == book.pages.end())
        fail("No page " + typed);
    return found->second;
}

} // namespace twik
