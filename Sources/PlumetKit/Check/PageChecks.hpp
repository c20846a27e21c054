#pragma once

#include "Check/CheckRun.hpp"
#include "Layout/PageLayout.hpp"
#include "Model/Page.hpp"

#include <cstddef>
#include <string>

// The page pass of a check: the picture rule once per page, then for each
// edition the tallies, the text-block rules and the picture-word rule over the
// page's layout. `number` is the page's position among the book's ordered
// pages, from 1; fix lines name the page by it.
namespace plumet::ImageCodec {
struct FileProbe;
}

namespace plumet::PageChecks {

// `pictureFound`: whether the page's picture file exists for the main edition;
// `probe`: what reading its header found. A file that is no regular file, is
// too large or declares too many pixels is never read as a picture, and the
// author is told why (a header that does not read leaves a white page, as a
// picture that does not decode does).
void pictureRule(CheckRun &run, const Page &page, std::size_t number, bool pictureFound,
                 const ImageCodec::FileProbe &probe);
// The same for a picture whose header read without a fault.
void pictureRule(CheckRun &run, const Page &page, std::size_t number, bool pictureFound);

// Everything after the page is laid out for the edition: the resolution
// tally, the word tally and block rules for each block, the picture words.
void edition(CheckRun &run, const Page &page, std::size_t number, const std::string &lang,
             const PageLayout &layout);

// The number of words: runs of characters that are not white space.
int wordCount(std::string_view text);

} // namespace plumet::PageChecks
