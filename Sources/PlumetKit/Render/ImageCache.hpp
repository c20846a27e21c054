#pragma once

#include "Base/Geometry.hpp"
#include "Base/Image.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace plumet {

// The process-wide cache of decoded pictures, keyed by path, requested size
// and modification time, so that a file changed on disk is decoded afresh.
// Any thread may call it; decoding happens outside the lock.
namespace ImageCache {

// At most this many pictures are held, and at most `maxBytes` of pixels
// (full-size print pictures are large); the picture stored first goes first.
inline constexpr std::size_t maxEntries = 60;
inline constexpr std::size_t maxBytes = std::size_t(1) << 30;

// The picture, upright (its orientation applied on every path, so a rotated
// photo is never drawn or printed sideways). With `maxPixels` its longer side
// is at most that many pixels. Null for a missing file or no picture; such
// files are not remembered.
std::shared_ptr<const RGBAImage> image(const std::filesystem::path &file,
                                       std::optional<int> maxPixels = std::nullopt);

// The upright pixel size from the file's header alone; absent for a missing
// file or no picture.
std::optional<Size> pixelSize(const std::filesystem::path &file);

// The key of an entry: path, "|", maxPixels (0 when absent), "|" and the
// modification time in seconds, shortest form with a decimal point.
std::string key(const std::filesystem::path &file, std::optional<int> maxPixels);

} // namespace ImageCache
} // namespace plumet
