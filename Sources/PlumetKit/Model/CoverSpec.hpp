#pragma once

#include "Model/TextMap.hpp"

#include <optional>
#include <string>

namespace plumet {

// The cover of the print book.
struct CoverSpec {
    // The front-cover picture relative to the book folder; without it the cover
    // uses the first page's picture for the edition.
    std::optional<std::string> front;
    // The back-cover picture; without it the back cover has no picture.
    std::optional<std::string> back;
    std::string backColor = "#F4EBD9"; // hex colour text
    TextMap backText;                  // per edition

    bool operator==(const CoverSpec &other) const;
};

} // namespace plumet
