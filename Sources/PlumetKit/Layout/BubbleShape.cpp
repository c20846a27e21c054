/*
 * Converts bubble styles to and from their words, cloud and plate.
 */
#include "Layout/BubbleShape.hpp"

namespace plumet {

static constexpr auto words = enumWords<BubbleShape::Style>(
    {{BubbleShape::Style::cloud, "cloud"}, {BubbleShape::Style::plate, "plate"}});
// Compilation fails unless the word table covers exactly allBubbleStyles.
static_assert(words.values() == allBubbleStyles);

std::string_view toString(BubbleShape::Style value) { return words.word(value); }

template <>
std::optional<BubbleShape::Style> fromString<BubbleShape::Style>(std::string_view text) {
    return words.value(text);
}

} // namespace plumet
