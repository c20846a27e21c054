#pragma once

// Books for the AI editor's tests: plain text pages in a temporary book
// folder, without picture files (pages say what pictures they would show).

#include "AI/AIEditor.hpp"
#include "Model/Book.hpp"
#include "Support/FakeAITools.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

inline bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// An editor for Claude over a book folder without pictures, that notes its
// progress texts.
struct EditorSetup {
    FakeAIWorld world;
    AIEditor editor{AIProvider::claude, world.root() / "book"};
    std::vector<std::string> progress;

    EditorSetup() {
        std::filesystem::create_directories(world.root() / "book");
        editor.progress = [this](const std::string &text) { progress.push_back(text); };
    }
};

} // namespace plumet::testing
