#pragma once

#include "Model/Book.hpp"

#include <optional>
#include <string>

namespace plumet::testing {

// A text of the book as a test reads it back: that of the page's first block
// (or of the block named) in the edition, "<none>" when the page, the block
// or the edition's text is missing.
inline std::string textOf(const Book &book, const std::string &page, const std::string &lang = "en",
                          const std::optional<std::string> &block = std::nullopt) {
    const Page *found = book.pages.get(page);
    const TextBlock *text = nullptr;
    if (found)
        text = block                   ? found->block(*block)
               : found->blocks.empty() ? nullptr
                                       : &found->blocks.front();
    const std::string *value = text ? text->text.get(lang) : nullptr;
    return value ? *value : "<none>";
}

} // namespace plumet::testing
