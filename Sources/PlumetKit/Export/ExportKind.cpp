/*
 * Maps each export kind to its command word and to the end of its default name; one word table
 * serves both directions.
 */
#include "Export/ExportKind.hpp"

#include "Model/EnumText.hpp"

namespace plumet::Exporter {

static constexpr auto words = enumWords<Kind>({{Kind::amazonInterior, "amazon-interior"},
                                               {Kind::amazonCover, "amazon-cover"},
                                               {Kind::home, "home"},
                                               {Kind::images, "images"}});
// Does not compile unless the table's values equal `allKinds`, so a kind added to the list cannot
// be left without a word.
static_assert(words.values() == allKinds);

std::string toString(Kind kind) { return std::string(words.word(kind)); }

std::optional<Kind> kindFromString(std::string_view text) { return words.value(text); }

std::string nameSuffix(Kind kind) {
    switch (kind) {
    case Kind::amazonInterior:
        return "-amazon-interior.pdf";
    case Kind::amazonCover:
        return "-amazon-cover.pdf";
    case Kind::home:
        return "-home-print.pdf";
    case Kind::images:
        return "-pages";
    }
    // Reached only by a value outside the four kinds, which gets an empty suffix.
    return {};
}

} // namespace plumet::Exporter
