#pragma once

#include "Model/Align.hpp"

#include <string>

namespace plumet {

// The book-wide text style.
struct BookStyle {
    std::string font = "Andika";   // font family name
    double size = 18;              // points; each edition starts from it
    double minSize = 14;           // points; the smallest size the fitter may give
    double lineHeight = 1.32;      // line spacing factor
    double headingScale = 1.4;     // size factor of heading lines
    std::string color = "#2B2118"; // hex colour text
    Align align = Align::center;
    double padding = 0.16;          // inches, inset of the text inside its region
    double paragraphSpacing = 0.45; // factor, space between paragraphs

    bool operator==(const BookStyle &other) const;
};

} // namespace plumet
