#pragma once

#include "Base/Geometry.hpp"
#include "Model/SpreadSide.hpp"

#include <optional>

namespace plumet {

// The print constants and the geometry of a picture on a page. All lengths are
// points in page space: origin at the trim's top-left corner, y downwards.
namespace Print {

inline constexpr double bleed = 9;  // 1/8 in past the trim on every outer edge
inline constexpr double safe = 27;  // 3/8 in inside the trim that text keeps clear of
inline constexpr int minPages = 24; // smallest printed interior
inline constexpr double spinePerPageColor = 0.168984; // spine thickness of one colour page
inline constexpr int spineTextMinPages = 80;          // fewest pages for text on the spine
inline constexpr Size barcode{144, 86.4};             // back-cover barcode area, 2 × 1.2 in
inline constexpr double printDPI = 300;

// The trim inset by `safe` on every side; degenerate for a trim of 54 pt or less.
Rect safeRect(Size trim);

// Where a picture of `pixels` is drawn: scaled to cover the bleed box (of the
// page, or of the whole spread seen from `spread`'s side) and centred on it.
// A picture without a positive pixel size gets the bleed box itself.
Rect imageRect(Size pixels, Size trim, std::optional<SpreadSide> spread);

// The picture's effective resolution in pixels per inch when drawn in its `imageRect`.
double ppi(Size pixels, Size trim, std::optional<SpreadSide> spread);

} // namespace Print
} // namespace plumet
