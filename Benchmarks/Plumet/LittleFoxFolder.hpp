#pragma once

// The 32-page benchmark book as the application opens it: two editions
// (English and French), each page with a real picture of the sample book,
// kept in git, with the pictures' analyses warm in memory and in the book's
// .cache. Made once per process and removed at exit.
#include "ThirtyTwoPages.hpp"

#include "Check/Checker.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Session/BookSession.hpp"
#include "Storage/BookIO.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchmarks {

inline const std::filesystem::path &littleFoxFolder() {
    namespace fs = std::filesystem;
    using namespace plumet;
    static fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "plumet-app-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        fs::path folder = pattern;
        Book book = thirtyTwoPages();
        book.languages = {"en", "fr"};
        for (auto &[id, page] : book.pages)
            page.blocks.front().text.erase("xh");
        book.title.insert_or_assign("en", "Little Fox");
        fs::create_directories(folder / "images");
        int n = 0;
        for (const std::string &id : book.order) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.jpg", n++ % 13 + 1);
            fs::copy_file(fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images" / name,
                          folder / "images" / (id + ".jpg"));
        }
        BookIO::save(book, folder);
        BookSession session(folder); // the first version
        LayoutEngine engine(book, folder);
        Checker::check(book, engine); // the analyses, warm in memory and in .cache
        std::atexit([] { fs::remove_all(littleFoxFolder()); });
        return folder;
    }();
    return root;
}

} // namespace benchmarks
