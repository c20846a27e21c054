/*
 * Gives the library's version text, taken from the PLUMET_VERSION macro.
 */
#include "Base/LibraryVersion.hpp"

namespace plumet {

const char *libraryVersion() { return PLUMET_VERSION; }

} // namespace plumet
