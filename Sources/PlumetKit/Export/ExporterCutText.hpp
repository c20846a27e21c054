#pragma once

#include "Layout/PageLayout.hpp"

#include <optional>
#include <string>

namespace plumet::Exporter {

// The warning for a printed page whose text does not all fit at the
// exported edition's size: the page's number in reading order, the size,
// how many characters are cut and where the cut starts, for example
// page 3: the text does not fit at 18 pt: 42 characters are cut, from "When it got too dark…".
// Absent when every text of the page fits.
std::optional<std::string> cutTextWarning(int pageNumber, const PageLayout &layout);

} // namespace plumet::Exporter
