#pragma once

namespace plumet {

// The library's version ("0.1.0"), for the programs' about texts.
const char *libraryVersion();

} // namespace plumet
