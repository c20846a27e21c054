#pragma once

// Private to the text engine: the HarfBuzz objects behind a FontFace.

#include "Platform/TextEngine/FontFace.hpp"

#include <hb.h>

namespace plumet {

struct HbFontDeleter {
    void operator()(hb_font_t *font) const { hb_font_destroy(font); }
};

struct FontFace::Impl {
    std::filesystem::path file;
    int index = 0;
    std::string postScriptName;
    std::string familyName;
    bool bold = false;
    bool italic = false;
    int weight = 400;
    int unitsPerEm = 1000;
    int ascender = 0;
    int descender = 0;
    // Scaled to font units and made immutable: HarfBuzz's own OpenType
    // functions give unhinted metrics and may shape from several threads.
    std::unique_ptr<hb_font_t, HbFontDeleter> font;
};

} // namespace plumet
