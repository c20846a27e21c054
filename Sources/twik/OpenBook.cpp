#include "OpenBook.hpp"

#include "Failure.hpp"
#include "Paths.hpp"

#include <exception>

namespace twik {

plumet::BookSession openBook(std::string_view typed) {
    try {
        return plumet::BookSession(fileAddress(typed));
    } catch (const std::exception &error) {
        fail(std::string(typed) + ": " + describe(error));
    }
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
