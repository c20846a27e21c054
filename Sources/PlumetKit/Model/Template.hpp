#pragma once

#include "Model/EnumText.hpp"
#include "Model/NRect.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace plumet {

// The kind of page: a full picture, or where the picture leaves room for text.
enum class Template { picture, cloud, bottom, top, left, right };

inline constexpr std::array<Template, 6> allTemplates{Template::picture, Template::cloud,
                                                      Template::bottom,  Template::top,
                                                      Template::left,    Template::right};

// "picture", "cloud", "bottom", "top", "left", "right": the words of the book
// files and the command language.
std::string_view toString(Template value);
template <> std::optional<Template> fromString<Template>(std::string_view text);

// The title shown for a template, such as "Text at the bottom".
std::string_view title(Template value);

// The composition sentence a picture request uses to ask for room for text.
std::string_view promptSpace(Template value);

// The text place a template's text gets by default; none for `picture`.
std::optional<NRect> defaultZone(Template value);

} // namespace plumet
