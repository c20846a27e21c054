#pragma once

#include "Analysis/CellValues.hpp"
#include "Base/PictureFlaw.hpp"
#include "Model/NRect.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {

// A picture reduced to a grid: for every cell how light, calm, colourful and
// important the picture is there, and the words painted in it. Cells run row by
// row, row 0 at the top; cell (c, r) is entry r × cols + c of every array. The
// arrays are shared by copies, and read in place from a cache file's bytes.
struct ImageAnalysis {
    // One piece of text found in the picture.
    struct PictureWord {
        std::string text; // trimmed of white space and line breaks
        NRect box;        // fractions of the picture, origin at its top-left corner

        // "Cyrillic" when any character lies in U+0400 to U+04FF, else "Latin".
        std::string_view script() const;

        bool operator==(const PictureWord &) const = default;
    };

    // Cells along the longer side of the grid.
    static constexpr int side = 256;
    // Version of the analysis and of its cache files, part of every cache
    // file's name: files of another version are never read, and other
    // programs read ours.
    static constexpr int version = 6;

    int cols = 0;
    int rows = 0;
    int pixelWidth = 0; // upright picture size, orientation applied
    int pixelHeight = 0;
    // How the picture falls short of the one its file was made to hold (it
    // ends early, or is damaged): it was decoded so, here and for every
    // drawing. Kept in memory only, never in a cache file: the picture
    // file's bytes tell it whenever they are read for the analysis's key.
    PictureFlaw flaw = PictureFlaw::none;
    CellValues<float> lum;          // relative luminance, 0 to 1
    CellValues<float> busy;         // local standard deviation of lum
    CellValues<std::uint8_t> light; // 1 in calm, light, unsaturated areas fit for text
    CellValues<float> subject;      // 0 to 1: 1 foreground or lettering, up to 0.45 eye-catching
    CellValues<float> r;
    CellValues<float> g;
    CellValues<float> b;
    std::vector<PictureWord> words;

    std::size_t idx(int c, int row) const {
        return std::size_t(row) * std::size_t(cols) + std::size_t(c);
    }

    // Whether every per-cell array has cols × rows entries.
    bool isConsistent() const;

    bool operator==(const ImageAnalysis &) const = default;
};

} // namespace plumet
