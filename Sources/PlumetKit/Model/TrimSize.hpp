#pragma once

#include "Base/Geometry.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// A fixed print page size. A book stores only the row's id.
struct TrimSize {
    std::string id;
    std::string name;
    double width = 0;  // inches, without bleed
    double height = 0; // inches, without bleed

    // The page size in points: width × 72 by height × 72.
    Size pointSize() const { return Size{width * 72, height * 72}; }

    // The six rows; the first ("square-8.5") is the default of a new book.
    static const std::vector<TrimSize> &all();

    // The row whose id equals `id` exactly, else the first row.
    static const TrimSize &named(std::string_view id);

    bool operator==(const TrimSize &) const = default;
};

} // namespace plumet
