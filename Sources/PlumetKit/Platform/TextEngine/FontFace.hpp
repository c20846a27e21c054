#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace plumet {

// One face of one font file, opened once per process and shared by every
// font, shaped line and renderer that uses it. Immutable once made, so it may
// be used from any thread. The file path and face index are what a renderer
// needs to open the same face with its own font machinery.
class FontFace {
  public:
    struct Impl;

    explicit FontFace(std::unique_ptr<Impl> impl);
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    // Opens face `index` of the file; nullptr when the file is not a font.
    static std::shared_ptr<const FontFace> open(const std::filesystem::path &file, int index = 0);

    const std::filesystem::path &filePath() const;
    int faceIndex() const;
    const std::string &postScriptName() const;
    const std::string &familyName() const;
    // The face's own bold flag and its weight class (400 regular, 700 bold).
    bool isBold() const;
    bool isItalic() const;
    int weight() const;

    // Design metrics, unhinted, in font units; multiply by size / unitsPerEm.
    int unitsPerEm() const;
    int ascender() const;  // above the baseline, positive
    int descender() const; // below the baseline, positive

    bool hasGlyph(char32_t codePoint) const;

    const Impl &impl() const { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

using FontFaceRef = std::shared_ptr<const FontFace>;

} // namespace plumet
