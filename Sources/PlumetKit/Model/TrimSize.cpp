/*
 * Holds the fixed table of print page sizes and a lookup by id that always returns a row.
 */
#include "Model/TrimSize.hpp"

namespace plumet {

const std::vector<TrimSize> &TrimSize::all() {
    static const std::vector<TrimSize> rows{
        {"square-8.5", "8.5 \u00D7 8.5 in (square)", 8.5, 8.5},
        {"square-8.25", "8.25 \u00D7 8.25 in (square)", 8.25, 8.25},
        {"portrait-8x10", "8 \u00D7 10 in (portrait)", 8, 10},
        {"letter", "8.5 \u00D7 11 in (portrait)", 8.5, 11},
        {"landscape-8.25x6", "8.25 \u00D7 6 in (landscape)", 8.25, 6},
        {"a4", "A4 8.27 \u00D7 11.69 in (portrait)", 8.27, 11.69},
    };
    return rows;
}

const TrimSize &TrimSize::named(std::string_view id) {
    for (const TrimSize &row : all()) {
        if (row.id == id)
            return row;
    }
    // An unknown id, such as "a5", gives the first row, square-8.5, so a book with an unrecognised
    // id still gets a page size.
    return all().front();
}

} // namespace plumet
