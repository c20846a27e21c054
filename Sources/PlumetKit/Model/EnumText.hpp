#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace plumet {

// Reads the text value of a closed set back into its case: `fromString<Fit>("box")`.
// The text must equal a case text exactly (same letters and case, no
// trimming); anything else gives no case and the caller picks the fallback.
// Each enumeration's header declares its specialisation next to its `toString`.
template <class Enum> std::optional<Enum> fromString(std::string_view text);

// The words of a closed set, one row per case: each enumeration's `toString`
// and `fromString` read its table, so that every word is written once.
template <class Enum, std::size_t N> class EnumWords {
  public:
    using Row = std::pair<Enum, std::string_view>;

    constexpr explicit EnumWords(const std::array<Row, N> &rows) : rows_(rows) {}

    // The word of a case; the first row's for a value outside the set, which
    // only a cast can make.
    constexpr std::string_view word(Enum value) const {
        for (const Row &row : rows_) {
            if (row.first == value)
                return row.second;
        }
        return rows_.front().second;
    }

    // The case whose word `text` is exactly; none for any other text.
    constexpr std::optional<Enum> value(std::string_view text) const {
        for (const Row &row : rows_) {
            if (row.second == text)
                return row.first;
        }
        return std::nullopt;
    }

    // The cases in the table's order.
    constexpr std::array<Enum, N> values() const {
        std::array<Enum, N> values{};
        std::transform(rows_.begin(), rows_.end(), values.begin(),
                       [](const Row &row) { return row.first; });
        return values;
    }

  private:
    std::array<Row, N> rows_;
};

// A table from its rows, their count taken from the list:
// `enumWords<Fit>({{Fit::automatic, "auto"}, {Fit::bubble, "bubble"}, {Fit::box, "box"}})`.
template <class Enum, std::size_t N>
constexpr EnumWords<Enum, N> enumWords(const std::pair<Enum, std::string_view> (&rows)[N]) {
    return EnumWords<Enum, N>(std::to_array(rows));
}

} // namespace plumet
