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
#include <system_error>

namespace benchmarks {

// Removes the folder when the process ends: an object of its own, so that
// the path is still there when it goes (an exit handler registered while the
// path was being made would run after the path itself was destroyed).
class LittleFoxFolder {
  public:
    LittleFoxFolder() {
        namespace fs = std::filesystem;
        using namespace plumet;
        std::string pattern = (fs::temp_directory_path() / "plumet-app-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        root = pattern;
        Book book = thirtyTwoPages();
        book.languages = {"en", "fr"};
        for (auto &[id, page] : book.pages)
            page.blocks.front().text.erase("xh");
        book.title.insert_or_assign("en", "Little Fox");
        fs::create_directories(root / "images");
        int n = 0;
        for (const std::string &id : book.order) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.jpg", n++ % 13 + 1);
            fs::copy_file(fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images" / name,
                          root / "images" / (id + ".jpg"));
        }
        BookIO::save(book, root);
        BookSession session(root); // the first version
        LayoutEngine engine(book, root);
        Checker::check(book, engine); // the analyses, warm in memory and in .cache
    }
    ~LittleFoxFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    LittleFoxFolder(const LittleFoxFolder &) = delete;
    LittleFoxFolder &operator=(const LittleFoxFolder &) = delete;

    std::filesystem::path root;
};

inline const std::filesystem::path &littleFoxFolder() {
    static LittleFoxFolder folder;
    return folder.root;
}

} // namespace benchmarks
