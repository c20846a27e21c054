#pragma once

// Books for the AI editor's tests: plain text pages in a temporary book
// folder, without picture files (pages say what pictures they would show).

#include "Model/Book.hpp"

#include <cstdio>
#include <string>

namespace plumet::testing {

inline std::string pageID(int n) {
    char id[16];
    std::snprintf(id, sizeof id, "p%02d", n);
    return id;
}

// A text that no block of the test books can hold, even at the smallest size.
inline std::string tooLong() {
    std::string text;
    for (int i = 0; i < 120; ++i)
        text += "The little fox ran all the way home through the dark wet woods. ";
    return text;
}

// `count` bottom-text pages "p01"…, each with one block "text" holding
// "Page <n> text." in `lang`.
inline Book textBook(int count, const std::string &lang = "en") {
    Book book;
    book.title[lang] = "The Fox";
    book.languages = {lang};
    for (int n = 1; n <= count; ++n) {
        Page page{.id = pageID(n), .pageTemplate = Template::bottom};
        page.blocks.push_back(TextBlock{.id = "text",
                                        .zone = *defaultZone(Template::bottom),
                                        .text = {{lang, "Page " + std::to_string(n) + " text."}}});
        book.pages[page.id] = page;
        book.order.push_back(page.id);
    }
    return book;
}

} // namespace plumet::testing
