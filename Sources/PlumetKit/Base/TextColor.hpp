#pragma once

namespace plumet {

// A text colour in sRGB with alpha, each component from 0 to 1. Typeset lines
// carry it so that whoever draws them needs nothing else.
struct TextColor {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    bool operator==(const TextColor &) const = default;
};

} // namespace plumet
