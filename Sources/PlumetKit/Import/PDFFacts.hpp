#pragma once

#include "Base/PDFRect.hpp"

#include <filesystem>
#include <optional>

namespace plumet {

// What a glance at a PDF file tells: how many pages it has and how large its
// first page is. Enough to see that an export came out as it should.
struct PDFFacts {
    int pageCount = 0;
    // The first page's media box in points; none when there is no page.
    std::optional<PDFRect> firstMediaBox;

    // Nothing when the file cannot be read as a PDF (or is locked).
    static std::optional<PDFFacts> read(const std::filesystem::path &file);

    bool operator==(const PDFFacts &) const = default;
};

} // namespace plumet
