// Writing the three kinds of book file. Nothing here depends on anything but
// the book (no dates, no counters), so an unchanged book gives the same bytes.
#include "Base/Numbers.hpp"
#include "Storage/BookIO.hpp"
#include "Storage/YAMLWriter.hpp"

#include <cmath>
#include <cstdint>

namespace plumet::BookIO {

std::string fmt(double value) {
    // Values that are not finite are written in YAML's special forms; num reads these back as
    // absent.
    if (std::isnan(value))
        return ".nan";
    if (std::isinf(value))
        return value > 0 ? ".inf" : "-.inf";
    if (value == std::round(value)) {
        // 9.2e18 lies just below 2^63, so the cast to int64 cannot overflow: 12.0 is written as
        // "12".
        if (std::abs(value) < 9.2e18)
            return std::to_string(static_cast<std::int64_t>(value));
        // Past the 64-bit range: the same digits without a point.
        return Numbers::fixed(value, 0);
    }
    // A value that rounds to a whole number keeps its point: 1.0004 is "1.".
    std::string text = Numbers::trimmed(value, 3);
    if (text.find('.') == std::string::npos)
        text += '.';
    return text;
}

std::vector<std::string> ordered(const std::vector<std::string> &keys,
                                 const std::vector<std::string> &languages) {
    // Each key is removed once it has been placed. A language listed twice is written only once,
    // and the keys that are left follow in the map's own order.
    TextKeyedMap<bool> remaining;
    for (const std::string &key : keys)
        remaining.emplace(key, true);
    std::vector<std::string> result;
    for (const std::string &language : languages) {
        auto it = remaining.find(language);
        if (it == remaining.end())
            continue;
        result.push_back(it->first);
        remaining.erase(it);
    }
    for (const auto &[key, unused] : remaining)
        result.push_back(key);
    return result;
}

std::string bookYAML(const Book &book) {
    YAMLWriter w;
    // The header line is fixed text, so it never changes the file's bytes between saves.
    w.line("# A Talewick picture book. Plain text: edit by hand or with the app; the layout is "
           "re-checked on every change.");
    w.map("title", book.title, &book.languages);

    std::string languages = "languages: [";
    for (std::size_t i = 0; i < book.languages.size(); ++i) {
        if (i > 0)
            languages += ", ";
        // Each language goes through YAMLWriter::scalar, the same quoting that every other scalar
        // in the file gets, joined as a flow list such as "languages: [en, fr]".
        languages += YAMLWriter::scalar(book.languages[i]);
    }
    w.line(languages + "]");

    w.kv("trim", book.trim.id);

    w.line("style:");
    w.nested(2, [&] {
        const BookStyle &s = book.style;
        w.kv("font", s.font);
        w.num("size", fmt(s.size));
        w.num("minSize", fmt(s.minSize));
        w.num("lineHeight", fmt(s.lineHeight));
        w.num("headingScale", fmt(s.headingScale));
        w.kv("color", s.color);
        w.kv("align", toString(s.align));
        w.num("padding", fmt(s.padding));
        w.num("paragraphSpacing", fmt(s.paragraphSpacing));
    });

    // With no fitted sizes, the whole "sizes" section and its comment are left out.
    if (!book.sizes.empty()) {
        w.line("# One text size per language edition, on every page (set by the fitter).");
        w.line("sizes:");
        std::vector<std::string> keys;
        for (const auto &[language, size] : book.sizes)
            keys.push_back(language);
        w.nested(2, [&] {
            // Every key came from book.sizes itself, so get always finds it and the dereference
            // has a value.
            for (const std::string &language : ordered(keys, book.languages))
                w.num(language, fmt(*book.sizes.get(language)));
        });
    }

    w.line("cover:");
    w.nested(2, [&] {
        if (book.cover.front)
            w.kv("front", *book.cover.front);
        if (book.cover.back)
            w.kv("back", *book.cover.back);
        w.kv("backColor", book.cover.backColor);
        w.map("backText", book.cover.backText, &book.languages);
    });

    w.line("pages:");
    // Pages are listed in book.order, which is the reading order, one id per line.
    for (const std::string &id : book.order)
        w.line("  - " + YAMLWriter::scalar(id));
    return std::move(w.out);
}

std::string charactersYAML(const Book &book) {
    YAMLWriter w;
    w.line("# The art style and the characters. Every picture prompt includes these descriptions, "
           "so the pictures stay consistent.");
    w.block("style", book.artStyle);
    w.line("characters:");
    // An empty list is written as "[]" under the key, so that it reads back as a list with no
    // items.
    if (book.characters.empty()) {
        w.line("  []");
        return std::move(w.out);
    }
    for (const CharacterSpec &character : book.characters) {
        w.line("  - id: " + YAMLWriter::scalar(character.id));
        w.nested(4, [&] {
            w.map("names", character.names, &book.languages);
            w.block("look", character.look);
        });
    }
    return std::move(w.out);
}

static std::string zoneLine(const NRect &zone) {
    // The zone is rounded before each part goes through fmt, which writes at most three decimals.
    NRect r = zone.rounded();
    return "zone: [" + fmt(r.x) + ", " + fmt(r.y) + ", " + fmt(r.w) + ", " + fmt(r.h) + "]";
}

std::string pageYAML(const Page &page) {
    YAMLWriter w;
    w.kv("template", toString(page.pageTemplate));
    // Optional fields are written only when set, so a page without them gets a shorter file.
    if (page.image)
        w.kv("image", *page.image);
    if (!page.images.empty())
        w.map("images", page.images);
    if (page.spread)
        w.kv("spread", toString(*page.spread));
    // Only true is written; a false value leaves the key out, and the reader then keeps the Page
    // default.
    if (page.spreadSuggested)
        w.line("spreadSuggested: true");
    if (!page.picture.empty())
        w.block("picture", page.picture);
    // An empty block list is written as "blocks: []" on one line, so it reads back as a list with
    // no items.
    if (page.blocks.empty()) {
        w.line("blocks: []");
        return std::move(w.out);
    }
    w.line("blocks:");
    for (const TextBlock &block : page.blocks) {
        w.line("  - id: " + YAMLWriter::scalar(block.id));
        w.nested(4, [&] {
            w.kv("fit", toString(block.fit));
            w.line(zoneLine(block.zone));
            w.map("text", block.text);
        });
    }
    return std::move(w.out);
}

} // namespace plumet::BookIO
