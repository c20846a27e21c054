#pragma once

#include "Model/SpreadSide.hpp"
#include "Model/Template.hpp"
#include "Model/TextBlock.hpp"
#include "Model/TextMap.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// One page. Made like `Page{.id = "p01", .pageTemplate = Template::bottom,
// .image = "images/p01.png"}`; the other fields start at their defaults.
struct Page {
    // Pages made by the system are "p" and a number of at least two digits.
    std::string id;
    // The kind of page (`template` is a C++ keyword).
    Template pageTemplate = Template::bottom;
    // The page's picture, relative to the book folder, usually under "images/".
    std::optional<std::string> image;
    // A picture for one edition that replaces `image` in that edition.
    TextMap images;
    // Which half of a two-page picture the page shows, when it shows one.
    std::optional<SpreadSide> spread;
    // The picture seems to span this page and the next and the author has not
    // decided yet whether to make the two a two-page picture.
    bool spreadSuggested = false;
    // What the illustration shows; picture prompts use it.
    std::string picture;
    std::vector<TextBlock> blocks;

    // The edition's own picture, else `image` (which may be absent).
    std::optional<std::string> imagePath(std::string_view lang) const;

    // The first block with that id, or nullptr.
    const TextBlock *block(std::string_view blockID) const;
    TextBlock *block(std::string_view blockID);

    bool operator==(const Page &other) const;
};

} // namespace plumet
