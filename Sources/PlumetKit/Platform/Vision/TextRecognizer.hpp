#pragma once

#include "Base/Image.hpp"

#include <array>
#include <string>
#include <vector>

namespace plumet::Vision {

// One line of text read in a picture. The box is in fractions of the picture,
// origin at its top-left corner.
struct RecognizedLine {
    std::string text;
    float confidence = 0; // 0 to 1
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    bool operator==(const RecognizedLine &) const = default;
};

// The two passes of text recognition, each with its own languages.
enum class TextPass { cyrillic, latin };

// Text recognition with Tesseract: LSTM engine with its own dictionaries,
// automatic page layout, engines made once and reused.
namespace TextRecognizer {

// Tesseract's codes of a pass's languages, in the pass's order.
inline const std::vector<std::string> &languages(TextPass pass) {
    static const std::vector<std::string> cyrillic = {"rus", "ukr"};
    static const std::vector<std::string> latin = {"eng", "por", "spa", "deu", "fra", "ita"};
    return pass == TextPass::cyrillic ? cyrillic : latin;
}

// Whether a pass can run: the language data of at least one of its languages
// is installed (a pass runs with those of its languages that are).
bool isAvailable(TextPass pass);

// The lines one pass reads, each as sure as its least sure word; lines lower
// than 0.02 of the picture's height are dropped. Empty when the pass is not
// available.
std::vector<RecognizedLine> readLines(const RGBAImage &image, TextPass pass);

// The pass's confidence (0 to 1) in its reading of one box of the picture,
// read as a single line; 0 when it reads nothing there.
float boxConfidence(const RGBAImage &image, TextPass pass, const RecognizedLine &box);

// Asks for `count` engines of the pass for the recognitions to come, and
// makes one more (about a second of a core for the latin pass) unless the
// pass has as many, made or being made. Until `releaseSpareEngines`, a
// recognition that finds none of them idle waits for one rather than make
// another. Nothing is made when the pass cannot run.
void makeEngineAhead(TextPass pass, int count);

// Each recognition running at once has engines of its own, made when it
// starts while all engines made before are busy (or asked for ahead), and
// kept for the next: this lets go of those idle but one of each pass, once
// many recognitions at once are over, and of the count asked for ahead.
void releaseSpareEngines();

// Both passes (on two threads), in the order cyrillic, latin, with each line
// scored against the other pass's reading of the same box: where the other
// script reads the lettering more surely, the line's confidence drops below
// what makes a word or a text box (see the .cpp for the rule).
std::array<std::vector<RecognizedLine>, 2> recognize(const RGBAImage &image);

// The same for a picture whose cyrillic lines are read already (by
// `readLines`): the latin pass reads it, then the lines are scored. A batch
// reads its pictures' cyrillic lines while the latin engines, ten times as
// long to make, are still being made.
std::array<std::vector<RecognizedLine>, 2>
recognizeAfterCyrillic(const RGBAImage &image, std::vector<RecognizedLine> cyrillic);

// The cross-scoring rule alone: the confidence a line keeps when the other
// pass reads the same box with `otherConfidence`.
float crossScore(float ownConfidence, float otherConfidence);

} // namespace TextRecognizer
} // namespace plumet::Vision
