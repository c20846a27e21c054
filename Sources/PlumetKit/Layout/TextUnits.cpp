/*
 * Converts block-text markup to and from text units. parse drops the CR of each CRLF pair, splits
 * lines and makes each non-blank line a unit; sentences splits one unit at sentence ends; join
 * writes units back as markup.
 */
#include "Layout/TextUnits.hpp"

#include "Base/Unicode.hpp"

#include <string_view>

namespace plumet {

std::vector<TextUnit> TextUnits::parse(const std::string &text) {
    std::string normal;
    normal.reserve(text.size());
    // Only a CR directly before LF is dropped; a lone CR is kept for splitLines.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        normal.push_back(text[i]);
    }

    std::vector<TextUnit> units;
    bool pending = true; // the next text line starts a paragraph
    for (std::string_view line : Unicode::splitLines(normal)) {
        std::string_view t = Unicode::trimHorizontalSpace(line);
        // Any run of blank lines, like the start of the text, marks the next text line as a
        // paragraph start.
        if (t.empty()) {
            pending = true;
            continue;
        }
        // A bare "#" is a heading with an empty title; "#x" without a space stays plain text.
        if (t == "#" || t.substr(0, 2) == "# ") {
            std::string_view title = t.size() > 2 ? t.substr(2) : std::string_view();
            units.push_back({std::string(Unicode::trimHorizontalSpace(title)), true, true});
            pending = true; // the line after a heading starts a new paragraph
            continue;
        }
        units.push_back({std::string(t), false, pending});
        pending = false;
    }
    return units;
}

static bool endsSentence(std::string_view character) {
    return character == "." || character == "!" || character == "?" || character == "\u2026";
}

std::vector<TextUnit> TextUnits::sentences(const TextUnit &unit) {
    std::vector<std::string> pieces;
    std::string current;
    auto characters = Unicode::graphemes(unit.text);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        current += characters[i];
        // A mark ends a sentence only when a space follows it, so "A. B" gives "A." and "B", while
        // a final "!" or "e.g.x" is not cut.
        if (endsSentence(characters[i]) && i + 1 < characters.size() && characters[i + 1] == " ") {
            pieces.push_back(std::move(current));
            current.clear();
            ++i; // the space between the sentences belongs to neither
        }
    }
    if (!current.empty())
        pieces.push_back(std::move(current));

    std::vector<TextUnit> result;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        result.push_back({std::move(pieces[i]), unit.heading, i == 0 && unit.paragraphStart});
    return result;
}

std::string TextUnits::join(const std::vector<TextUnit> &units) {
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const TextUnit &unit = units[i];
        if (i > 0) {
            const TextUnit &before = units[i - 1];
            // A blank line goes before a paragraph start and on both sides of a heading, and parse
            // reads a blank line back as paragraphStart.
            text += unit.paragraphStart || unit.heading || before.heading ? "\n\n" : "\n";
        }
        if (unit.heading)
            text += "# ";
        text += unit.text;
    }
    return text;
}

} // namespace plumet
