#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace plumet::Exporter {

// What an export writes: the interior PDF and the full-wrap cover PDF for a
// print-on-demand paperback, a PDF at trim size for home printing, or a
// folder of page pictures.
enum class Kind { amazonInterior, amazonCover, home, images };

inline constexpr std::array<Kind, 4> allKinds{Kind::amazonInterior, Kind::amazonCover, Kind::home,
                                              Kind::images};

std::string toString(Kind kind);
// Exact, case-sensitive; absent for any other text.
std::optional<Kind> kindFromString(std::string_view text);

// The end of a default file or folder name: "-amazon-interior.pdf", ...
std::string nameSuffix(Kind kind);

} // namespace plumet::Exporter
