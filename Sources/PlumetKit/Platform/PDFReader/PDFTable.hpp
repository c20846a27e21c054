#pragma once

#include "Platform/PDFReader/PDFObject.hpp"
#include "Platform/PDFReader/PDFTextDocument.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace plumet {

// What the PDF module (qpdf and poppler, loaded on first use) offers: one
// table of functions. The module is built from the same sources as the
// library and never calls back into it.
struct PDFTable {
    // Raised whenever the table or the classes behind it change, so that a
    // stale module is refused.
    static constexpr int currentVersion = 2;

    int version = currentVersion;
    std::size_t size = sizeof(PDFTable);

    // The file's pages in order, as objects that keep the file open; absent
    // when it cannot be read as a PDF.
    std::optional<std::vector<PDFObject>> (*openDocument)(const std::filesystem::path &file) =
        nullptr;
    // The file's text layer; null when it cannot be read as a PDF or is locked.
    std::unique_ptr<PDFTextDocument::Pages> (*openText)(const std::filesystem::path &file) =
        nullptr;
    // Whether the file is a PDF that cannot be opened without its password.
    bool (*needsPassword)(const std::filesystem::path &file) = nullptr;
};

} // namespace plumet

// The module's one exported function.
extern "C" const plumet::PDFTable *plumet_pdf_table();
