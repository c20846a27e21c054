#pragma once

#include "Base/Image.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace plumet {

// A page's picture, decoded upright for drawing: at full resolution, or with
// its longer side at most `maxPixels`. Null when the file is missing or is no
// picture; drawing then shows a white page instead.
std::shared_ptr<const RGBAImage> decodedPicture(const std::filesystem::path &file,
                                                std::optional<int> maxPixels);

} // namespace plumet
