#pragma once

#include "Check/CheckRun.hpp"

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

} // namespace plumet::BookChecks
