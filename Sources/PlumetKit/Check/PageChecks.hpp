#pragma once

#include "Check/CheckRun.hpp"
#include "Layout/PageLayout.hpp"
#include "Model/Page.hpp"

#include <cstddef>
#include <optional>
#include <string>

// The page pass of a check: the picture rule once per page, then for each
// edition the tallies, the text-block rules and the picture-word rule over the
// page's layout. `number` is the page's position among the book's ordered
// pages, from 1; fix lines name the page by it.
namespace plumet::PageChecks {

// `pictureFound`: whether the page's picture file exists for the main
// edition, or may well exist but cannot be looked at; `unusable`: why that
// file gives no picture (it, or its folder, cannot be read, it cannot be
// decoded, is too large or declares too many pixels) or only part of one
// (it ends early), absent when it gives the whole. A page without its
// picture prints white behind its text, and one cut short grey where its
// picture is missing: the author is told of each.
void pictureRule(CheckRun &run, const Page &page, std::size_t number, bool pictureFound,
                 const std::optional<std::string> &unusable = std::nullopt);

// An edition's own picture file that is there but gives no picture, or only
// part of one, for the reason `unusable`: an error of the page in that edition.
void editionPictureRule(CheckRun &run, const Page &page, const std::string &lang,
                        const std::string &unusable);

// Everything after the page is laid out for the edition: the resolution
// tally, the word tally and block rules for each block, the picture words.
void edition(CheckRun &run, const Page &page, std::size_t number, const std::string &lang,
             const PageLayout &layout);

// The number of words: runs of characters that are not white space.
int wordCount(std::string_view text);

} // namespace plumet::PageChecks
