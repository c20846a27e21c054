#pragma once

#include "Platform/PDFReader/PDFTable.hpp"

// The module's own functions behind the table; see PDFTable.hpp and the
// library's Platform/PDFReader headers for what each does.
namespace plumet::PDFModule {

std::optional<std::vector<PDFObject>> openDocument(const std::filesystem::path &file);
std::unique_ptr<PDFTextDocument::Pages> openText(const std::filesystem::path &file);
bool needsPassword(const std::filesystem::path &file);

} // namespace plumet::PDFModule
