#include "Platform/Vision/TextRecognizer.hpp"

#include "Platform/Vision/VisionLibrary.hpp"

#include <algorithm>
#include <cctype>
#include <future>

namespace plumet::Vision::TextRecognizer {

// The engines live in the vision module, loaded on first use.
bool isAvailable(TextPass pass) { return VisionLibrary::functions().isAvailable(pass); }

std::vector<RecognizedLine> readLines(const RGBAImage &image, TextPass pass) {
    return VisionLibrary::functions().readLines(image, pass);
}

float boxConfidence(const RGBAImage &image, TextPass pass, const RecognizedLine &box) {
    return VisionLibrary::functions().boxConfidence(image, pass, box);
}

void makeEngineAhead(TextPass pass, int count) {
    VisionLibrary::functions().makeEngineAhead(pass, count);
}

void releaseSpareEngines() { VisionLibrary::functions().releaseSpareEngines(); }

// A line is the other pass's too when their boxes mostly coincide.
static double overlapShare(const RecognizedLine &a, const RecognizedLine &b) {
    double w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    double h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0)
        return 0;
    double both = w * h;
    double either = a.w * a.h + b.w * b.h - both;
    return either > 0 ? both / either : 0;
}

// Lettering in one script read by the other pass still comes out with high
// confidence (a Latin title read as Cyrillic look-alikes, a Cyrillic word as
// Latin ones), but the pass of the lettering's own script reads it more surely.
// So the reading of the pass that is less sure of the box loses: its
// confidence drops to a quarter, below what gives a text box (0.3) or a word
// (0.5), and the surer reading alone stands for the box.
float crossScore(float ownConfidence, float otherConfidence) {
    if (otherConfidence > ownConfidence)
        return ownConfidence * 0.25f;
    return ownConfidence;
}

static bool hasLetterOrDigit(const std::string &text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        return (c & 0x80) != 0 || std::isalnum(static_cast<unsigned char>(c));
    });
}

// The other pass's confidence for the box of `line`: its own line on the same
// place when it found one, else its reading of that box alone.
static float otherReading(const RGBAImage &image, const RecognizedLine &line,
                          const std::vector<RecognizedLine> &otherLines, TextPass otherPass) {
    const RecognizedLine *match = nullptr;
    double best = 0.5;
    for (const auto &other : otherLines) {
        double share = overlapShare(line, other);
        if (share >= best) {
            best = share;
            match = &other;
        }
    }
    if (match)
        return hasLetterOrDigit(match->text) ? match->confidence : 0.0f;
    return boxConfidence(image, otherPass, line);
}

static std::vector<RecognizedLine> crossScored(const RGBAImage &image,
                                               const std::vector<RecognizedLine> &own,
                                               const std::vector<RecognizedLine> &other,
                                               TextPass otherPass) {
    std::vector<RecognizedLine> scored = own;
    for (auto &line : scored) {
        if (!hasLetterOrDigit(line.text) || !isAvailable(otherPass))
            continue;
        line.confidence = crossScore(line.confidence, otherReading(image, line, other, otherPass));
    }
    return scored;
}

// Each pass's lines scored against the other's, on two threads.
static std::array<std::vector<RecognizedLine>, 2>
scoredAgainstEachOther(const RGBAImage &image, std::vector<RecognizedLine> cyrillic,
                       std::vector<RecognizedLine> latin) {
    auto cyrillicScored = std::async(
        std::launch::async, [&] { return crossScored(image, cyrillic, latin, TextPass::latin); });
    auto latinScored = crossScored(image, latin, cyrillic, TextPass::cyrillic);
    return {cyrillicScored.get(), std::move(latinScored)};
}

std::array<std::vector<RecognizedLine>, 2> recognize(const RGBAImage &image) {
    auto cyrillicLines =
        std::async(std::launch::async, [&] { return readLines(image, TextPass::cyrillic); });
    auto latinLines = readLines(image, TextPass::latin);
    return scoredAgainstEachOther(image, cyrillicLines.get(), std::move(latinLines));
}

std::array<std::vector<RecognizedLine>, 2>
recognizeAfterCyrillic(const RGBAImage &image, std::vector<RecognizedLine> cyrillic) {
    auto latinLines = readLines(image, TextPass::latin);
    return scoredAgainstEachOther(image, std::move(cyrillic), std::move(latinLines));
}

} // namespace plumet::Vision::TextRecognizer
