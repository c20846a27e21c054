#pragma once

#include <string>
#include <string_view>

namespace plumet {

// An sRGB colour with components from 0 to 1.
struct RGBColor {
    float r = 0;
    float g = 0;
    float b = 0;

    bool operator==(const RGBColor &) const = default;
};

// The colour arithmetic shared by the layout engine, the exporter and the
// settings: reading and writing "#RRGGBB" texts, relative luminance and
// contrast ratio. All functions are pure.
namespace ColorMath {

// What `parse` gives for any text it cannot read: a dark brown.
inline constexpr RGBColor fallback{0.17f, 0.13f, 0.09f};

// Reads "#RRGGBB" or "RRGGBB" with spaces and tabs around it; anything else
// gives `fallback`.
RGBColor parse(std::string_view text);

// "#" and two upper-case hexadecimal digits per component.
std::string hex(RGBColor color);

// WCAG relative luminance of an sRGB colour, in single precision.
float relativeLuminance(float r, float g, float b);

// WCAG 2 contrast ratio of two relative luminances; argument order is free.
float contrast(float lum1, float lum2);

} // namespace ColorMath
} // namespace plumet
