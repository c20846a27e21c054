#pragma once

// The sample book "a-tiny-seed" as a Book: one page per story picture, its
// text in one block at the bottom template's zone, an edition per language,
// and the pictures copied into a fresh temporary book folder (so that the
// analysis cache is written there, never into the source tree).

#include "Model/Book.hpp"
#include "Model/Template.hpp"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace plumet::testing {

class SampleBook {
  public:
    SampleBook(const std::vector<std::string> &langs = {"en", "fr"}) {
        namespace fs = std::filesystem;
        fs::path sample = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed";
        std::string pattern = (fs::temp_directory_path() / "layout-sample-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        fs::create_directories(root_ / "images");

        book_.languages = langs;
        std::map<std::string, std::map<std::string, std::string>> texts; // picture → lang → text
        std::vector<std::string> pictures;
        for (const std::string &lang : langs) {
            std::ifstream in(sample / lang / "index.md");
            std::string line;
            std::string picture;
            while (std::getline(in, line)) {
                if (line.rfind("![", 0) == 0) {
                    auto close = line.rfind(')');
                    auto slash = line.rfind('/', close);
                    picture = line.substr(slash + 1, close - slash - 1);
                    if (lang == langs.front())
                        pictures.push_back(picture);
                    continue;
                }
                while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
                    line.pop_back();
                if (picture.empty() || line.empty())
                    continue;
                std::string &text = texts[picture][lang];
                text += (text.empty() ? "" : "\n\n") + line;
            }
        }
        for (const std::string &picture : pictures) {
            fs::copy_file(sample / "images" / picture, root_ / "images" / picture);
            Page page{.id = book_.newPageID(),
                      .pageTemplate = Template::bottom,
                      .image = "images/" + picture};
            TextBlock block{
                .id = "text1", .fit = Fit::automatic, .zone = *defaultZone(Template::bottom)};
            for (const auto &[lang, text] : texts[picture])
                block.text[lang] = text;
            page.blocks.push_back(block);
            book_.order.push_back(page.id);
            book_.pages[page.id] = page;
        }
    }
    ~SampleBook() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    SampleBook(const SampleBook &) = delete;
    SampleBook &operator=(const SampleBook &) = delete;

    const Book &book() const { return book_; }
    const std::filesystem::path &root() const { return root_; }
    // The page showing the picture "NN.jpg".
    Page page(int number) const { return book_.orderedPages().at(number - 1); }

  private:
    Book book_;
    std::filesystem::path root_;
};

} // namespace plumet::testing
