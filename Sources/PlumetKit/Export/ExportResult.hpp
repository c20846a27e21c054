#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace plumet::Exporter {

// What an export produced.
struct Result {
    std::vector<std::filesystem::path> files; // the one PDF, or the PNG files in page order
    // Interior: pages in the PDF, blanks included; cover: 1; home print: the
    // page ids in the book's order; page pictures: the files written.
    int pages = 0;
    int blankAdded = 0;             // blank pages appended to the interior
    std::vector<std::string> notes; // advice for the author
    // What the author should know before printing, in reading order: a text
    // for each printed page whose picture file is there but gives no
    // picture, and one for each whose text does not all fit at the edition's
    // size (page pictures and PDFs of pages); for the cover, a text for each
    // panel's picture that gives none (it reports its back text in its notes).
    std::vector<std::string> warnings;

    bool operator==(const Result &) const = default;
};

} // namespace plumet::Exporter
