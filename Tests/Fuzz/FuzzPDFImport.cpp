// The PDF importer: the input as a picture-book PDF, imported into a new
// book folder.

#include "Import/PDFImporter.hpp"
#include "Model/CommandError.hpp"
#include "Platform/Vision/TextRecognizer.hpp"

#include "FuzzFolder.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

// The text recognition engines take seconds to start, far longer under the
// sanitizers: started here once, before the first input and outside its time
// limit, rather than by the first input whose page has a picture and text.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    using namespace plumet::Vision;
    TextRecognizer::isAvailable(TextPass::cyrillic);
    TextRecognizer::isAvailable(TextPass::latin);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    namespace fs = std::filesystem;
    fs::path pdf = plumet::fuzzing::folder() / "book.pdf";
    fs::path book = plumet::fuzzing::folder() / "book";
    std::ofstream(pdf, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    try {
        plumet::PDFImporter::importPDF(pdf, book);
    } catch (const plumet::CommandError &) {
        // Not a PDF, or one without pages: the importer's own answers.
    }
    std::error_code ignored;
    fs::remove_all(book, ignored);
    return 0;
}
