#include "Import/PDFImporter.hpp"

#include "Base/Numbers.hpp"
#include "Base/Unicode.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace plumet::PDFImporter {

// Pieces of one visual line become one row, left piece first; a row keeps
// the size and weight of its first line.
static std::vector<TextLine> rows(const std::vector<TextLine> &lines) {
    std::vector<TextLine> rows;
    for (const TextLine &line : lines) {
        if (!rows.empty() && onSameRow(rows.back().rect, line.rect)) {
            rows.back().text += " " + line.text;
            rows.back().rect = rows.back().rect.united(line.rect);
            continue;
        }
        rows.push_back(line);
    }
    return rows;
}

// With PLUMET_DEBUG_IMPORT set (to anything, even nothing), every row is
// listed on standard error, so an import that groups text badly can be
// looked into.
static void listRows(const std::vector<TextLine> &rows) {
    if (!std::getenv("PLUMET_DEBUG_IMPORT"))
        return;
    for (const TextLine &row : rows) {
        std::string line = Numbers::whole(row.rect.minX) + " " + Numbers::whole(row.rect.minY) +
                           "-" + Numbers::whole(row.rect.maxY) + " s" + Numbers::decimal(row.size) +
                           " b" + (row.bold ? "true" : "false") + " " +
                           std::string(Unicode::firstGraphemes(row.text, 40)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

// A row belongs under the one before it when the white space between them is
// less than 2.6 line heights and they overlap sideways, or nearly (40 pt).
static bool continuesGroup(const TextLine &prev, const TextLine &row) {
    double gap = prev.rect.minY - row.rect.maxY;
    double overlap =
        std::min(prev.rect.maxX, row.rect.maxX) - std::max(prev.rect.minX, row.rect.minX);
    return gap < 2.6 * std::max(prev.rect.height(), row.rect.height()) && overlap > -40;
}

static std::string lastCharacter(std::string_view text) {
    auto graphemes = Unicode::graphemes(text);
    return graphemes.empty() ? std::string() : std::string(graphemes.back());
}

static bool endsSentence(const std::string &text) {
    static const std::string ends[] = {".", "!", "?", "\u2026", ":", "\u00BB", "\""};
    std::string last = lastCharacter(text);
    return std::find(std::begin(ends), std::end(ends), last) != std::end(ends);
}

static bool startsWith(const std::string &text, std::string_view start) {
    return text.compare(0, start.size(), start) == 0;
}

static bool endsWith(const std::string &text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The block text of one group's rows: headings marked "# ", paragraphs
// separated by an empty line, lines of one paragraph joined.
static std::string blockText(const std::vector<TextLine> &rows) {
    // The typical line pitch: the lower quartile of the positive steps.
    std::vector<double> pitches;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        double pitch = rows[i].rect.minY - rows[i + 1].rect.minY;
        if (pitch > 0)
            pitches.push_back(pitch);
    }
    std::sort(pitches.begin(), pitches.end());
    double p = pitches.empty() ? 0 : pitches[std::min(pitches.size() / 4, pitches.size() - 1)];

    double widest = 0;
    std::vector<double> sizes;
    for (const TextLine &row : rows) {
        widest = std::max(widest, row.rect.width());
        sizes.push_back(row.size);
    }
    std::sort(sizes.begin(), sizes.end());
    double median = sizes.empty() ? 0 : sizes[sizes.size() / 2];

    auto isHeading = [&](const TextLine &row) {
        return (row.bold && Unicode::graphemeCount(row.text) <= 59) || row.size > 1.25 * median;
    };

    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TextLine &row = rows[i];
        bool heading = isHeading(row);
        if (i > 0) {
            const TextLine &prev = rows[i - 1];
            bool breaks =
                heading || isHeading(prev) || (p > 0 && prev.rect.minY - row.rect.minY > 1.15 * p);
            if (!breaks) {
                if (startsWith(row.text, "\u2014"))
                    breaks = endsSentence(prev.text);
                else
                    breaks = endsSentence(prev.text) &&
                             (prev.rect.width() < 0.72 * widest || startsWith(row.text, "\u2013"));
            }
            if (breaks)
                text += "\n\n";
            else if (!(endsWith(text, "-") && !endsWith(text, " -")))
                text += " "; // a word split at the line end keeps its hyphen
        }
        if (heading)
            text += "# ";
        text += row.text;
    }
    return text;
}

std::vector<Group> blocks(const std::vector<TextLine> &lines) {
    std::vector<TextLine> all = rows(lines);
    listRows(all);

    std::vector<std::vector<TextLine>> groups;
    for (const TextLine &row : all) {
        if (!groups.empty() && continuesGroup(groups.back().back(), row))
            groups.back().push_back(row);
        else
            groups.push_back({row});
    }
    std::vector<Group> result;
    for (const auto &group : groups) {
        PDFRect rect = group.front().rect;
        for (const TextLine &row : group)
            rect = rect.united(row.rect);
        result.push_back(Group{rect, blockText(group)});
    }
    return result;
}

} // namespace plumet::PDFImporter
