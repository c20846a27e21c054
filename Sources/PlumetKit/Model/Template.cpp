/*
 * Gives each Template its file word, its display title, the sentence that asks a picture generator
 * for room for text, and its default text zone. The word table is checked against allTemplates at
 * compile time. Each switch covers every enumerator and ends with a fallback return for a value
 * outside the enum.
 */
#include "Model/Template.hpp"

namespace plumet {

static constexpr auto words = enumWords<Template>({{Template::picture, "picture"},
                                                   {Template::cloud, "cloud"},
                                                   {Template::bottom, "bottom"},
                                                   {Template::top, "top"},
                                                   {Template::left, "left"},
                                                   {Template::right, "right"}});
// The table must list exactly the values of allTemplates, in that order. A template added without
// a word stops the build.
static_assert(words.values() == allTemplates);

std::string_view toString(Template value) { return words.word(value); }

template <> std::optional<Template> fromString<Template>(std::string_view text) {
    return words.value(text);
}

std::string_view title(Template value) {
    switch (value) {
    case Template::picture:
        return "Picture only";
    case Template::cloud:
        return "Text in a cloud";
    case Template::bottom:
        return "Text at the bottom";
    case Template::top:
        return "Text at the top";
    case Template::left:
        return "Text on the left";
    case Template::right:
        return "Text on the right";
    }
    // Reached only for a value outside the enum, such as one cast from an integer. The switch has
    // no default, so a compiler can flag a missing case.
    return "";
}

// Each free area described matches the template's default zone. For example, "lower third" for
// bottom matches a zone running from y 0.63 to 0.94.
std::string_view promptSpace(Template value) {
    switch (value) {
    case Template::picture:
        return "Full-page illustration. No text, no letters, no speech bubbles, no empty panels.";
    case Template::cloud:
        return "Leave a large calm, softly lit empty area in the centre of the picture (about two "
               "thirds of the page) for text, with the scene forming a frame around it. No text, "
               "no "
               "letters, no speech bubbles, no drawn panels or clouds for text.";
    case Template::bottom:
        return "Keep the lower third of the picture calm and free of characters and important "
               "objects: empty space for text at the bottom. No text, no letters, no speech "
               "bubbles, no drawn panels.";
    case Template::top:
        return "Keep the upper third of the picture calm and free of characters and important "
               "objects (sky, foliage): empty space for text at the top. No text, no letters, no "
               "speech bubbles, no drawn panels.";
    case Template::left:
        return "Keep the left side of the picture calm and free of characters and important "
               "objects: empty space for text on the left. No text, no letters, no speech bubbles.";
    case Template::right:
        return "Keep the right side of the picture calm and free of characters and important "
               "objects: empty space for text on the right. No text, no letters, no speech "
               "bubbles.";
    }
    return "";
}

// Each zone already lies inside the page with a size in [0.02, 1], so clamped() leaves it
// unchanged. Left (x 0.06 to 0.48) and right (x 0.52 to 0.94) mirror each other with a 0.04 gap at
// the centre.
std::optional<NRect> defaultZone(Template value) {
    switch (value) {
    case Template::picture:
        return std::nullopt;
    case Template::cloud:
        return NRect{0.12, 0.12, 0.76, 0.76};
    case Template::bottom:
        return NRect{0.07, 0.63, 0.86, 0.31};
    case Template::top:
        return NRect{0.07, 0.06, 0.86, 0.30};
    case Template::left:
        return NRect{0.06, 0.10, 0.42, 0.80};
    case Template::right:
        return NRect{0.52, 0.10, 0.42, 0.80};
    }
    // Same fallback as above, for a value outside the enum.
    return std::nullopt;
}

} // namespace plumet
