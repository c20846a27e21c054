#pragma once

#include <filesystem>
#include <string_view>

// Replacing a file as one operation: readers see the old file or the new one,
// never a half-written one.
namespace plumet::AtomicFile {

// Writes the bytes to a temporary file beside `path` (created exclusively,
// named ".<name>.tmp-XXXXXX", so it never ends in the file's own extension),
// flushes it to disk and renames it over `path`. An existing file keeps its
// permission bits; a new one gets the usual ones (0666 less the umask).
// Throws std::filesystem::filesystem_error; the temporary file never stays.
void write(const std::filesystem::path &path, std::string_view bytes);

} // namespace plumet::AtomicFile
