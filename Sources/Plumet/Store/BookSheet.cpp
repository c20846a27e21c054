#include "Store/BookSheet.hpp"

namespace plumet {

static constexpr std::array<BookSheet, 6> sheets{BookSheet::characters, BookSheet::picture,
                                                 BookSheet::editions,   BookSheet::exportBook,
                                                 BookSheet::settings,   BookSheet::compare};

std::string_view toString(BookSheet value) {
    switch (value) {
    case BookSheet::characters:
        return "characters";
    case BookSheet::picture:
        return "picture";
    case BookSheet::editions:
        return "editions";
    case BookSheet::exportBook:
        return "export";
    case BookSheet::settings:
        return "settings";
    case BookSheet::compare:
        return "compare";
    }
    return "characters";
}

template <> std::optional<BookSheet> fromString<BookSheet>(std::string_view text) {
    for (BookSheet value : sheets) {
        if (toString(value) == text)
            return value;
    }
    return std::nullopt;
}

} // namespace plumet
