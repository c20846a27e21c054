/*
 * Opens one face of a font file: FreeType reads its PostScript and family names, style flags and
 * weight, then HarfBuzz loads the same file and face index into an immutable font scaled to font
 * units. Units per em, ascender and descender come from that font. open returns nullptr when
 * either library cannot read the face or it reports no units per em. The accessors return what
 * Impl holds, and hasGlyph asks the HarfBuzz font.
 */
#include "Platform/TextEngine/FontFaceImpl.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace plumet {

// Names, style and weight as the font file states them, read with FreeType.
static bool readNames(const std::filesystem::path &file, int index, FontFace::Impl &impl) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0)
        return false;
    FtLibraryPtr library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), file.c_str(), index, &rawFace) != 0)
        return false;
    // The face is declared after the library, so it is destroyed first, as FreeType needs faces
    // done before their library.
    FtFacePtr face(rawFace);
    if (const char *name = FT_Get_Postscript_Name(face.get()))
        impl.postScriptName = name;
    if (face->family_name)
        impl.familyName = face->family_name;
    impl.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    impl.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // Bold gives 700 and regular 400 unless the OS/2 table is present, its version is not 0xFFFF
    // and its weight class lies in 1 to 1000.
    impl.weight = impl.bold ? 700 : 400;
    if (auto *os2 = static_cast<TT_OS2 *>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
        impl.weight = os2->usWeightClass;
    return true;
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;

std::shared_ptr<const FontFace> FontFace::open(const std::filesystem::path &file, int index) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    impl->index = index;
    if (!readNames(file, index, *impl))
        return nullptr;

    HbBlobPtr blob(hb_blob_create_from_file_or_fail(file.c_str()));
    if (!blob)
        return nullptr;
    HbFacePtr face(hb_face_create(blob.get(), index));
    impl->unitsPerEm = static_cast<int>(hb_face_get_upem(face.get()));
    if (impl->unitsPerEm <= 0)
        return nullptr;
    impl->font.reset(hb_font_create(face.get()));
    // A scale equal to units per em makes HarfBuzz report positions in font units; callers
    // multiply by size / unitsPerEm.
    hb_font_set_scale(impl->font.get(), impl->unitsPerEm, impl->unitsPerEm);
    hb_font_make_immutable(impl->font.get());

    hb_font_extents_t extents{};
    hb_font_get_h_extents(impl->font.get(), &extents);
    impl->ascender = static_cast<int>(extents.ascender);
    // HarfBuzz gives the descender as negative below the baseline, so -200 is stored as 200.
    impl->descender = static_cast<int>(-extents.descender);
    return std::make_shared<const FontFace>(std::move(impl));
}

const std::filesystem::path &FontFace::filePath() const { return impl_->file; }
int FontFace::faceIndex() const { return impl_->index; }
const std::string &FontFace::postScriptName() const { return impl_->postScriptName; }
const std::string &FontFace::familyName() const { return impl_->familyName; }
bool FontFace::isBold() const { return impl_->bold; }
bool FontFace::isItalic() const { return impl_->italic; }
int FontFace::weight() const { return impl_->weight; }
int FontFace::unitsPerEm() const { return impl_->unitsPerEm; }
int FontFace::ascender() const { return impl_->ascender; }
int FontFace::descender() const { return impl_->descender; }

bool FontFace::hasGlyph(char32_t codePoint) const {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the missing-glyph box, so a code point that maps to it counts as absent.
    return hb_font_get_nominal_glyph(impl_->font.get(), codePoint, &glyph) && glyph != 0;
}

} // namespace plumet
