/*
 * Maps each BookSheet case to one lower-case word and back through a single two-way table, so
 * `toString` and `fromString` always agree on the words.
 */
#include "Store/BookSheet.hpp"

namespace plumet {

// Every word matches its case's name except `exportBook`, whose word is "export".
static constexpr auto words = enumWords<BookSheet>({{BookSheet::characters, "characters"},
                                                    {BookSheet::picture, "picture"},
                                                    {BookSheet::editions, "editions"},
                                                    {BookSheet::exportBook, "export"},
                                                    {BookSheet::settings, "settings"},
                                                    {BookSheet::compare, "compare"}});

std::string_view toString(BookSheet value) { return words.word(value); }

template <> std::optional<BookSheet> fromString<BookSheet>(std::string_view text) {
    return words.value(text);
}

} // namespace plumet
