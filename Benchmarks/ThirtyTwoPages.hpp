#pragma once

// The 32-page book in three editions that the script benchmarks run on: one
// text block per page with six sentences in each edition, and a picture path
// per page (the files themselves are the benchmark's business).
#include "Model/Book.hpp"

#include <string>

namespace benchmarks {

inline plumet::Book thirtyTwoPages() {
    plumet::Book book;
    book.languages = {"en", "fr", "xh"};
    for (int n = 1; n <= 32; ++n) {
        std::string id = (n < 10 ? "p0" : "p") + std::to_string(n);
        plumet::Page page{.id = id, .image = "images/" + id + ".jpg"};
        plumet::TextBlock block{.id = "text", .zone = plumet::NRect{0.07, 0.63, 0.86, 0.31}};
        for (const char *lang : {"en", "fr", "xh"}) {
            std::string text;
            for (int sentence = 0; sentence < 6; ++sentence)
                text += "Little Fox ran down to the river to look for the moon. ";
            block.text.insert_or_assign(lang, text);
        }
        page.blocks.push_back(block);
        book.order.push_back(id);
        book.pages.insert_or_assign(id, page);
    }
    return book;
}

} // namespace benchmarks
