#include "Import/PDFImporter.hpp"

#include "Base/Unicode.hpp"
#include "Platform/PDFReader/PDFTextDocument.hpp"

#include <algorithm>

namespace plumet::PDFImporter {

static bool isSpaceOrBreak(char32_t c) {
    return Unicode::isHorizontalSpace(c) || c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' ||
           c == U'\u0085' || c == U'\u2028' || c == U'\u2029';
}

// The text without object-replacement marks, trimmed of white space and line
// breaks at both ends.
static std::string cleaned(std::string_view text) {
    std::string kept;
    std::size_t firstNonSpace = std::string::npos;
    std::size_t lastNonSpaceEnd = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        std::size_t start = offset;
        char32_t c = Unicode::decodeUTF8(text, offset);
        if (offset <= start)
            break;
        if (c == U'\uFFFC')
            continue;
        std::size_t at = kept.size();
        Unicode::appendUTF8(kept, c); // damaged bytes become U+FFFD
        if (!isSpaceOrBreak(c)) {
            if (firstNonSpace == std::string::npos)
                firstNonSpace = at;
            lastNonSpaceEnd = kept.size();
        }
    }
    if (firstNonSpace == std::string::npos)
        return {};
    return kept.substr(firstNonSpace, lastNonSpaceEnd - firstNonSpace);
}

static bool nameSaysBold(const std::string &fontName) {
    std::string lower = fontName;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower.find("bold") != std::string::npos;
}

std::vector<TextLine> textLines(const PDFTextDocument &document, int index) {
    auto layerLines = document.lines(index);
    auto box = document.shownBox(index);
    if (!layerLines || !box)
        return {};
    std::vector<TextLine> lines;
    for (const PDFTextLine &layerLine : *layerLines) {
        std::string text = cleaned(layerLine.text);
        if (text.empty())
            continue;
        // Taller than a third of the page: a drawing made of letters, not a line.
        if (layerLine.rect.height() > 0.3 * box->height())
            continue;
        TextLine line{std::move(text), layerLine.rect, 0.8 * layerLine.rect.height(), false};
        if (layerLine.font) {
            line.size = layerLine.font->size;
            line.bold = nameSaysBold(layerLine.font->name);
        }
        lines.push_back(std::move(line));
    }
    sortReadingOrder(lines);
    return lines;
}

bool onSameRow(const PDFRect &a, const PDFRect &b) {
    return std::abs(a.midY() - b.midY()) < 0.5 * std::min(a.height(), b.height());
}

// Reading order: on one row left to right, else top to bottom. This is not a
// strict weak ordering (being on one row is not transitive), which the
// standard sorts require; a merge sort applies it as it stands and never
// fails on it.
static bool readsBefore(const TextLine &a, const TextLine &b) {
    if (onSameRow(a.rect, b.rect))
        return a.rect.minX < b.rect.minX;
    return a.rect.midY() > b.rect.midY();
}

static void mergeSort(std::vector<TextLine> &lines, std::vector<TextLine> &scratch,
                      std::size_t begin, std::size_t end) {
    if (end - begin < 2)
        return;
    std::size_t middle = begin + (end - begin) / 2;
    mergeSort(lines, scratch, begin, middle);
    mergeSort(lines, scratch, middle, end);
    std::size_t left = begin, right = middle, out = begin;
    while (left < middle && right < end) {
        // Take from the right only when it strictly reads before: stable.
        if (readsBefore(lines[right], lines[left]))
            scratch[out++] = std::move(lines[right++]);
        else
            scratch[out++] = std::move(lines[left++]);
    }
    while (left < middle)
        scratch[out++] = std::move(lines[left++]);
    while (right < end)
        scratch[out++] = std::move(lines[right++]);
    std::move(scratch.begin() + long(begin), scratch.begin() + long(end),
              lines.begin() + long(begin));
}

void sortReadingOrder(std::vector<TextLine> &lines) {
    std::vector<TextLine> scratch(lines.size());
    mergeSort(lines, scratch, 0, lines.size());
}

} // namespace plumet::PDFImporter
