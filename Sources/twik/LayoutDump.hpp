#pragma once

#include "Layout/PageLayout.hpp"

#include <string>
#include <vector>

namespace twik {

// The lines of the plain-text dump of one page's layout: the page line, then
// for each block its block line, its shape line when it follows the
// picture's own light area, and one line per laid line.
std::vector<std::string> layoutDump(const plumet::PageLayout &layout);

} // namespace twik
