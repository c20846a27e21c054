#pragma once

#include "Analysis/ImageAnalyzer.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A picture's analysis in two steps, for a batch: of the engines that read
// text, the latin pass's take ten times as long to make as the cyrillic
// pass's, and so a batch computes all but the latin pass's part of its
// pictures while those engines are made, then the rest as each is free.
namespace plumet::ImageAnalyzer {

// An analysis computed up to the latin pass. (Its recognised lines are
// complete only where the recogniser's header is included: inside the library.)
struct Halfway {
    ImageAnalysis analysis;     // without the words, and its subject still empty
    std::vector<float> subject; // without the text boxes
    RGBAImage thumbnail;
    std::vector<Vision::RecognizedLine> cyrillic;
};

// What `compute` computes before the latin pass; nothing when `compute` gives
// nothing.
std::optional<Halfway> computeUntilLatin(std::span<const std::uint8_t> data);

// The analysis `compute` gives, from what `computeUntilLatin` gave.
ImageAnalysis computeRest(Halfway halfway);

// The words and text boxes in the two passes' lines, scored against each other.
RecognizedWords acceptRecognized(const RGBAImage &thumbnail,
                                 std::array<std::vector<Vision::RecognizedLine>, 2> passes);

} // namespace plumet::ImageAnalyzer
