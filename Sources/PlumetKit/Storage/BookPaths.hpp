#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plumet::BookPaths {

// The file that a picture path read from a book file names: `root` joined
// with `relative`, when that exists and lies inside the book folder. A path
// that is absolute, climbs above the folder, or reaches outside it through a
// symbolic link counts as no picture, so a book file cannot make the layout,
// the exports or an AI request read a file elsewhere.
std::optional<std::filesystem::path> pictureFile(const std::filesystem::path &root,
                                                 const std::string &relative);

} // namespace plumet::BookPaths
