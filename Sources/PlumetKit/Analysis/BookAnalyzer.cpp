#include "Analysis/BookAnalyzer.hpp"

#include "Analysis/ImageAnalyzer.hpp"
#include "Storage/BookPaths.hpp"

#include <set>

namespace plumet::BookAnalyzer {

namespace fs = std::filesystem;

std::vector<fs::path> pictures(const Book &book, const fs::path &root) {
    // A picture shown by several pages or editions is analysed once.
    std::set<fs::path> files;
    for (const Page &page : book.orderedPages()) {
        for (const std::string &lang : book.languages) {
            if (std::optional<std::string> picture = page.imagePath(lang)) {
                if (auto file = BookPaths::pictureFile(root, *picture))
                    files.insert(std::move(*file));
            }
        }
    }
    return {files.begin(), files.end()};
}

std::size_t analyzeAll(const Book &book, const fs::path &root,
                       const std::function<void(const fs::path &)> &done,
                       const std::function<bool()> &stop) {
    return analyze(pictures(book, root), root, done, stop);
}

std::size_t analyze(const std::vector<fs::path> &pictures, const fs::path &root,
                    const std::function<void(const fs::path &)> &done,
                    const std::function<bool()> &stop) {
    std::optional<fs::path> cache = BookPaths::cacheFolder(root);
    std::size_t count = 0;
    for (const fs::path &picture : pictures) {
        if (stop && stop())
            break;
        try {
            ImageAnalyzer::analysis(picture, cache);
        } catch (...) {
            // The analysis is asked for again by the layout that needs it,
            // which tells its caller what went wrong.
        }
        ++count;
        if (done)
            done(picture);
    }
    return count;
}

} // namespace plumet::BookAnalyzer
