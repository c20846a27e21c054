/*
 * Checks the text names of export kinds and the default names of exported files. Kinds must
 * round-trip through toString and kindFromString, in the spellings and order of allKinds, and
 * parsing accepts only those exact words. defaultName is checked case by case: a slug of the
 * title, then the language and a suffix per kind. fmtIn must print points as inches.
 */
#include "Export/ExportKind.hpp"
#include "Export/ExportNames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plumet {
namespace {

using Exporter::Kind;

TEST(ExportKind, RoundTripsItsExactRawTextsOnly) {
    std::vector<std::string> words;
    for (Kind kind : Exporter::allKinds) {
        words.push_back(Exporter::toString(kind));
        EXPECT_EQ(Exporter::kindFromString(Exporter::toString(kind)), kind);
    }
    // Pins both the spellings and the order of allKinds.
    EXPECT_EQ(words,
              (std::vector<std::string>{"amazon-interior", "amazon-cover", "home", "images"}));
    EXPECT_EQ(Exporter::kindFromString("home"), Kind::home);
    EXPECT_EQ(Exporter::kindFromString("amazon-cover"), Kind::amazonCover);
    // Matching is exact and case-sensitive: "Home", an unknown word and the empty string all yield
    // no kind.
    EXPECT_FALSE(Exporter::kindFromString("Home"));
    EXPECT_FALSE(Exporter::kindFromString("pdf"));
    EXPECT_FALSE(Exporter::kindFromString(""));
}

// A book with only a title in one language and no pages, which is all defaultName reads here.
Book titled(const std::string &lang, const std::string &title) {
    Book book;
    book.languages = {lang};
    book.title[lang] = title;
    return book;
}

TEST(ExportNames, DefaultNamesAreLatinSlugsWithLanguageAndSuffix) {
    struct Case {
        std::string title;
        std::string lang;
        Kind kind;
        std::string expected;
    };
    const std::string sixty = "The very long adventures of a small mouse and her friend fox";
    const std::string fifty(50, 'a');
    // Accents and Cyrillic become Latin letters, and each run of other characters becomes one "-".
    // A title with nothing left becomes "book". Images get a folder name with "-pages" and no
    // extension. In the language, each "." and "/" becomes "_", so "../../x" gives six underscores
    // and then "x". An empty language gives "_".
    const Case cases[] = {
        {"Der Bär & die Maus!", "de", Kind::amazonInterior,
         "der-bar-die-maus-de-amazon-interior.pdf"},
        {"Кот", "ru", Kind::home, "kot-ru-home-print.pdf"},
        {"!!!", "en", Kind::home, "book-en-home-print.pdf"},
        {"", "en", Kind::amazonCover, "book-en-amazon-cover.pdf"},
        {"A Tiny Seed", "en", Kind::images, "a-tiny-seed-en-pages"},
        {"Ça  va — très bien", "fr", Kind::amazonCover, "ca-va-tres-bien-fr-amazon-cover.pdf"},
        // 44 characters would end inside "friend": cut back to the last "-".
        {sixty, "en", Kind::home, "the-very-long-adventures-of-a-small-mouse-en-home-print.pdf"},
        {fifty, "en", Kind::home, std::string(44, 'a') + "-en-home-print.pdf"},
        // A language code from a book file never carries a path into the name.
        {"Seed", "../../x", Kind::home, "seed-______x-home-print.pdf"},
        {"Seed", "pt-BR", Kind::images, "seed-pt-BR-pages"},
        {"Seed", "", Kind::home, "seed-_-home-print.pdf"},
    };
    // The title is streamed into the failure message to name the failing case.
    for (const Case &c : cases)
        EXPECT_EQ(Exporter::defaultName(titled(c.lang, c.title), c.lang, c.kind), c.expected)
            << c.title;
}

TEST(ExportNames, InchesHaveAtMostThreeDecimalsAndNoTrailingZeros) {
    // Points are divided by 72 and rounded to three decimals. For example, 621 gives 8.625,
    // 4.055616 gives 0.05633, shown as "0.056", and 648 gives "9" with no trailing zeros.
    const std::pair<double, std::string> cases[] = {
        {0, "0"},   {36, "0.5"},   {612, "8.5"},        {621, "8.625"},
        {648, "9"}, {630, "8.75"}, {4.055616, "0.056"}, {1246.055616, "17.306"},
    };
    for (const auto &[points, expected] : cases)
        EXPECT_EQ(Exporter::fmtIn(points), expected) << points;
}

} // namespace
} // namespace plumet
