#pragma once

#include "Arguments.hpp"

namespace twik {

// The book commands that draw or write pages, each a handler of the book
// group: `export`, `render`, `sheet` and the unlisted `layout` dump.
int exportBook(Arguments &args);
int renderPage(Arguments &args);
int drawSheet(Arguments &args);
int dumpLayout(Arguments &args);

} // namespace twik
