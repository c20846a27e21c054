#include "Export/ExportNames.hpp"

#include "Base/Numbers.hpp"
#include "Base/Unicode.hpp"
#include "Platform/Transliteration.hpp"

#include <cmath>
#include <vector>

namespace plumet::Exporter {

// The title's letters, marks and digits in Latin script, the runs between
// anything else joined by "-".
static std::string slug(std::string_view title) {
    std::string folded = Transliteration::latinFolded(title);
    std::vector<std::string> pieces(1);
    std::size_t offset = 0;
    while (offset < folded.size()) {
        std::size_t start = offset;
        char32_t c = Unicode::decodeUTF8(folded, offset);
        if (Transliteration::isLetterMarkOrNumber(c))
            pieces.back().append(folded, start, offset - start);
        else if (!pieces.back().empty())
            pieces.emplace_back();
    }
    std::string joined;
    for (const std::string &piece : pieces) {
        if (piece.empty())
            continue;
        if (!joined.empty())
            joined += '-';
        joined += piece;
    }
    return Unicode::lowercased(joined);
}

// At most 44 characters, cut back to the last "-" when the cut falls after one.
static std::string shortened(const std::string &name) {
    std::vector<std::string_view> characters = Unicode::graphemes(name);
    if (characters.size() < 45)
        return name;
    std::string kept;
    for (std::size_t i = 0; i < 44; ++i)
        kept.append(characters[i]);
    if (std::size_t dash = kept.rfind('-'); dash != std::string::npos)
        kept.erase(dash);
    return kept;
}

// The language code comes from the book's files, which an AI reply or a
// received book can set to anything: only ASCII letters, digits, "-" and "_"
// reach the name, every other byte becomes "_", so that a code such as
// "../x" can never move the export out of the folder it is meant for.
static std::string nameSafe(std::string_view lang) {
    std::string safe;
    for (char c : lang) {
        bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
        safe += kept ? c : '_';
    }
    return safe.empty() ? "_" : safe;
}

std::string defaultName(const Book &book, std::string_view lang, Kind kind) {
    std::string title = book.titleFor(lang);
    if (title.empty())
        title = "book";
    std::string name = slug(title);
    if (name.empty())
        name = "book";
    name = shortened(name);
    return name + "-" + nameSafe(lang) + nameSuffix(kind);
}

std::string fmtIn(double points) { return Numbers::trimmed(points / 72, 3); }

} // namespace plumet::Exporter
