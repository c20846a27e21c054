#pragma once

#include "Model/BookStyle.hpp"
#include "Model/CharacterSpec.hpp"
#include "Model/CoverSpec.hpp"
#include "Model/Page.hpp"
#include "Model/TextMap.hpp"
#include "Model/TrimSize.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// Page id → page, each page stored under its own id.
using PageMap = TextKeyedMap<Page>;

// One picture-book project: a plain value. Editions are named by language
// codes and every per-edition value is a map keyed by language code.
struct Book {
    TextMap title;                            // per edition
    std::vector<std::string> languages{"en"}; // the first is the main language
    TrimSize trim = TrimSize::named("square-8.5");
    BookStyle style;
    TextKeyedMap<double> sizes; // text size per edition, points
    CoverSpec cover;
    std::string artStyle; // the pictures' art style
    std::vector<CharacterSpec> characters;
    // The reading order. Editing keeps it in step with `pages`; the operations
    // below tolerate an id without a page (skipped) and a page it does not name.
    std::vector<std::string> order;
    PageMap pages;

    // The pages in reading order: every id of `order` that has a page, as often
    // as `order` names it.
    std::vector<Page> orderedPages() const;

    // The position (from 1) of the first entry of `order` equal to the id.
    std::optional<std::size_t> number(std::string_view pageID) const;

    // The first language, or "en" without languages.
    std::string mainLanguage() const;

    // The edition's title, else the main language's, else "Untitled".
    std::string titleFor(std::string_view lang) const;

    // The edition's text size, else the style's size.
    double sizeFor(std::string_view lang) const;

    // Turns a page reference typed by a person or an AI (a page number such as
    // 3 or #3, or a page id in any letter case, blanks around allowed) into a
    // page id; absent when it names no page.
    std::optional<std::string> pageID(std::string_view reference) const;

    // An id ("p%02d") not yet used in `pages`, for a page being added. The
    // neighbour does not change the result.
    std::string newPageID(std::optional<std::string_view> near = std::nullopt) const;

    bool operator==(const Book &other) const;
};

} // namespace plumet
