// The library's version, for the programs' about texts.
namespace plumet {
const char *libraryVersion() { return PLUMET_VERSION; }
} // namespace plumet
