#pragma once

#include "AI/WorkFolder.hpp"
#include "Model/Book.hpp"

#include <filesystem>
#include <vector>

namespace plumet {

// The page images that learning from the pictures shows the AI: every page of
// the reading order that has a picture, rendered with its text in the main
// language into a fresh owner-only folder "plumet-learn-<UUID>" in the
// system's temporary folder. The folder and the images are removed when the
// object goes, so a book's pages never stay behind in the temporary folder.
class LearnRenders {
  public:
    // Renders at `dpi` dots per inch with one layout engine over the book and
    // `root`. A page whose image cannot be made stays in `pages` but has no
    // render. Throws std::system_error when the folder cannot be made, and
    // the export error when an image cannot be written (the folder is removed
    // then).
    LearnRenders(const Book &book, const std::filesystem::path &root, double dpi = 60);

    const std::filesystem::path &folder() const { return folder_.path(); }
    // The pages with a picture, in reading order.
    const std::vector<Page> &pages() const { return pages_; }
    // One image file per page that could be rendered, in the same order.
    const std::vector<std::filesystem::path> &renders() const { return renders_; }

  private:
    WorkFolder folder_;
    std::vector<Page> pages_;
    std::vector<std::filesystem::path> renders_;
};

} // namespace plumet
