#pragma once

#include "Model/Fit.hpp"
#include "Model/NRect.hpp"
#include "Model/TextMap.hpp"

#include <string>

namespace plumet {

// One text place on a page.
struct TextBlock {
    std::string id;           // names the block within its page
    Fit fit = Fit::automatic; // how the layout engine places the text
    NRect zone;               // the text place, in fractions of the page
    // The text of each edition: paragraphs are separated by a blank line, a
    // line starting with "# " is a heading.
    TextMap text;

    bool operator==(const TextBlock &other) const;
};

} // namespace plumet
