#pragma once

#include "Check/CheckRun.hpp"

#include <filesystem>

// The passes over the whole book that follow the page pass, in the order a
// check runs them. Each appends its findings to the run.
namespace plumet::BookChecks {

void spreadSuggestions(CheckRun &run);
void spreadSidesAndPairs(CheckRun &run);
void heavyPages(CheckRun &run);
void pictureResolution(CheckRun &run);
void pageCount(CheckRun &run);
void editionRules(CheckRun &run);

// All of the above, in order.
void all(CheckRun &run);

// Before all of them, for a book read from a folder: an error "unreadable"
// for each of the book's files there that cannot be read. The book was read
// without it, and no change can be saved until it can be read, so the author
// must hear of it even when everything else is in order.
void unreadableFiles(CheckRun &run, const std::filesystem::path &root);

} // namespace plumet::BookChecks
