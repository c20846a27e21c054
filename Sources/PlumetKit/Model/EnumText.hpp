#pragma once

#include <optional>
#include <string_view>

namespace plumet {

// Reads the text value of a closed set back into its case: `fromString<Fit>("box")`.
// The text must equal a case text exactly (same letters and case, no
// trimming); anything else gives no case and the caller picks the fallback.
// Each enumeration's header declares its specialisation next to its `toString`.
template <class Enum> std::optional<Enum> fromString(std::string_view text);

} // namespace plumet
