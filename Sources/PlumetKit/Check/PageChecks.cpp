/*
 * Applies the rules that concern one page to a check run and appends each finding to the run as an
 * Issue. Checker calls pictureRule once per page, editionPictureRule when an edition's own picture
 * gives no usable file, and edition for each checked edition. edition also leaves data in the run
 * for the book passes: the lowest low print resolution per picture path, and, for the main edition
 * only, the words on each page. Remedies name the page by its reading-order number, as in "split
 * 7".
 */
#include "Check/PageChecks.hpp"

#include "Base/Unicode.hpp"
#include "Check/Checker.hpp"
#include "Check/UnusablePicture.hpp"
#include "Layout/Fonts.hpp"
#include "Model/LanguageNames.hpp"
#include "Platform/UnicodeProperties.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace plumet::PageChecks {

// Below this a picture counts as low resolution; the message speaks of 300.
static constexpr double lowPPI = 290;
static constexpr float minContrast = 4.5f;
static constexpr int maxLineChars = 60;
// The share of the cloud lying over the picture's subject above which covers-subject fires. The
// message floors the percentage, so a share of 0.069 reads "6 %".
static constexpr double maxSubjectOverlap = 0.06;
// light-page needs both a fill below 22 % and a zone taller than 0.3. The fill is compared with
// laid.fill and the height with block.zone.h.
static constexpr double lightFill = 0.22;
static constexpr double lightZoneHeight = 0.3;

// Editions expected to be written in Cyrillic. For these, picture words without Cyrillic are
// foreign; for every other edition, picture words with Cyrillic are.
static const std::array<std::string_view, 7> cyrillicEditions{"ru", "uk", "be", "bg",
                                                              "sr", "mk", "kk"};

static std::string num(std::size_t n) { return std::to_string(n); }

// Counts runs of non-white-space code points; decodeUTF8 advances offset by one code point per
// step. A word starts at each non-space that follows a space or the start, so "  two  words "
// gives 2, and empty or all-blank text gives 0.
int wordCount(std::string_view text) {
    int words = 0;
    bool inWord = false;
    for (std::size_t offset = 0; offset < text.size();) {
        bool space = UnicodeProperties::isWhiteSpace(Unicode::decodeUTF8(text, offset));
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    return words;
}

// Raises at most one issue per page. No picture named gives a warning with a picture command. A
// named picture with no file gives an error. A file that cannot be used gives an error with the
// reason. A usable picture gives nothing.
void pictureRule(CheckRun &run, const Page &page, std::size_t number, bool pictureFound,
                 const std::optional<std::string> &unusable) {
    // Only the page's own picture decides; per-edition pictures do not.
    if (!page.image) {
        run.add({.level = Issue::Level::warning,
                 .code = "no-picture",
                 .page = page.id,
                 .message = "No picture yet. The picture prompt is ready (Picture "
                            "\u25b8 Prompt).",
                 .fix = "picture " + num(number)});
        return;
    }
    if (!pictureFound) {
        run.add({.level = Issue::Level::error,
                 .code = "picture-missing",
                 .page = page.id,
                 .message = "The picture file " + *page.image + " is missing."});
        return;
    }
    if (unusable) {
        // The file named is the one looked at: the main edition's own
        // picture when it has one.
        run.add({.level = Issue::Level::error,
                 .code = "picture-missing",
                 .page = page.id,
                 .message = UnusablePicture::sentence(
                     page.imagePath(run.mainLang).value_or(*page.image), *unusable)});
    }
}

// Only an edition with a picture of its own is reported. The issue carries the edition, so in
// worst() it counts for that edition alone.
void editionPictureRule(CheckRun &run, const Page &page, const std::string &lang,
                        const std::string &unusable) {
    const std::string *own = page.images.get(lang);
    if (!own)
        return;
    run.add({.level = Issue::Level::error,
             .code = "picture-missing",
             .page = page.id,
             .lang = lang,
             .message = UnusablePicture::sentence(*own, unusable)});
}

// Keeps, for each picture path, the lowest ppi seen across pages and editions below 290. A picture
// shown at several scales is then reported once with its worst value; for example, 250 then 270
// keeps 250.
static void tallyResolution(CheckRun &run, const Page &page, const std::string &lang,
                            const PageLayout &layout) {
    // The negated comparison also skips a NaN ppi, because NaN < 290 is false.
    if (!layout.ppi || !(*layout.ppi < lowPPI))
        return;
    std::optional<std::string> path = page.imagePath(lang);
    if (!path)
        return;
    double *lowest = run.resolutionTally.get(*path);
    if (!lowest)
        run.resolutionTally[*path] = *layout.ppi;
    else
        *lowest = std::min(*lowest, *layout.ppi);
}

static std::string textIn(const TextBlock &block, std::string_view lang) {
    const std::string *text = block.text.get(lang);
    return text ? *text : std::string();
}

// The block rules over the block's layout, in their order; each stands alone.
static void layoutRules(CheckRun &run, const Page &page, std::size_t number, const TextBlock &block,
                        const std::string &lang, const std::string &text, const BlockLayout &laid) {
    auto issue = [&](Issue::Level level, std::string code, std::string message,
                     std::optional<std::string> fix) {
        run.add({.level = level,
                 .code = std::move(code),
                 .page = page.id,
                 .block = block.id,
                 .lang = lang,
                 .message = std::move(message),
                 .fix = std::move(fix)});
    };
    const BookStyle &style = run.book.style;

    // The main edition's message names the size book.sizeFor gives it and suggests a split.
    // Another edition's message names the style's smallest size, and its remedy asks the AI to
    // shorten that edition.
    if (laid.overflow) {
        // Counts user-perceived characters, so a letter with a combining accent left over counts
        // once.
        std::string left = std::to_string(Unicode::graphemeCount(laid.overflowText));
        if (lang == run.mainLang) {
            issue(Issue::Level::error, "overflow",
                  "The text does not fit at " + Checker::fmt(run.book.sizeFor(lang)) +
                      " pt: " + left +
                      " characters are left over. Split the page, shorten the text, "
                      "or make the "
                      "zone bigger.",
                  "split " + num(number));
        } else {
            issue(Issue::Level::error, "overflow",
                  "The " + LanguageNames::name(lang) + " text does not fit even at " +
                      Checker::fmt(style.minSize) + " pt: " + left +
                      " characters are left over. Shorten it.",
                  "ai shorten " + num(number) + " " + lang);
        }
    }
    // Text with a cloud or plate behind it is readable whatever the picture.
    if (!laid.bubble && laid.worstContrast < minContrast) {
        issue(Issue::Level::warning, "contrast",
              "Text is hard to read on the picture (contrast " + oneDecimal(laid.worstContrast) +
                  ":1, needs 4.5:1). Let the app draw a cloud behind it.",
              "fit " + num(number) + " " + block.id + " bubble");
    }
    if (laid.maxLineChars > maxLineChars) {
        issue(Issue::Level::warning, "long-lines",
              "Lines are long for children (" + std::to_string(laid.maxLineChars) +
                  " characters). Make the zone narrower.",
              std::nullopt);
    }
    if (laid.subjectOverlap > maxSubjectOverlap) {
        auto percent = static_cast<long long>(std::floor(laid.subjectOverlap * 100));
        issue(Issue::Level::warning, "covers-subject",
              "The text cloud covers part of a character or an important object (" +
                  std::to_string(percent) +
                  " %). Move the zone, shorten the text, or split the page.",
              "split " + num(number));
    }
    // Only a block shaped by the picture or by its own box can be called roomy, and light-page
    // never fires on an overflowing block.
    bool ownShape = laid.usesPictureShape || block.fit == Fit::box;
    if (!laid.overflow && ownShape && laid.fill < lightFill && block.zone.h > lightZoneHeight) {
        issue(Issue::Level::info, "light-page", "Plenty of room: this page could hold more text.",
              std::nullopt);
    }
    std::set<std::string> missing = Fonts::missingCharacters(text, style.font);
    if (!missing.empty()) {
        std::string letters;
        for (const std::string &letter : missing) // ascending code points
            letters += letter;
        issue(Issue::Level::error, "glyphs",
              "The font " + style.font + " cannot draw: " + letters + ".", std::nullopt);
    }
}

// Tallies the main edition's words first, then stops at blank text. A blank block in another
// edition is an error only when the main edition has text there, and a blank main-edition block
// gets no rules at all. The layout rules run only when the layout has a block at the same index.
static void blockRules(CheckRun &run, const Page &page, std::size_t number, std::size_t index,
                       const std::string &lang, const PageLayout &layout) {
    const TextBlock &block = page.blocks[index];
    if (lang == run.mainLang) {
        int &words = run.wordTally[page.id]; // made even for no words
        words += wordCount(textIn(block, run.mainLang));
    }

    std::string text = textIn(block, lang);
    if (Unicode::isBlank(text)) {
        if (lang != run.mainLang && !Unicode::isBlank(textIn(block, run.mainLang))) {
            run.add({.level = Issue::Level::error,
                     .code = "missing-text",
                     .page = page.id,
                     .block = block.id,
                     .lang = lang,
                     .message = "No " + LanguageNames::name(lang) + " text yet.",
                     .fix = "translate " + lang});
        }
        return;
    }
    if (index >= layout.blocks.size())
        return;
    layoutRules(run, page, number, block, lang, text, layout.blocks[index]);
}

static bool hasCyrillic(const std::vector<std::string> &words) {
    for (const std::string &word : words) {
        for (std::size_t offset = 0; offset < word.size();) {
            char32_t c = Unicode::decodeUTF8(word, offset);
            // Only the basic Cyrillic block, U+0400 to U+04FF, counts; letters in other Cyrillic
            // ranges do not.
            if (c >= 0x0400 && c <= 0x04FF)
                return true;
        }
    }
    return false;
}

// Skipped when the edition has its own picture. Otherwise it warns on a mismatch: Cyrillic picture
// words in "en" warn, while the same words in "uk" pass. At most three words are quoted, joined by
// middle dots.
static void pictureWordRule(CheckRun &run, const Page &page, std::size_t number,
                            const std::string &lang, const PageLayout &layout) {
    if (layout.pictureWords.empty() || page.images.get(lang))
        return;
    bool cyrillicEdition =
        std::find(cyrillicEditions.begin(), cyrillicEditions.end(), lang) != cyrillicEditions.end();
    if (hasCyrillic(layout.pictureWords) == cyrillicEdition)
        return;
    std::string shown;
    std::size_t count = std::min<std::size_t>(3, layout.pictureWords.size());
    for (std::size_t i = 0; i < count; ++i)
        shown += (i > 0 ? " \u00b7 " : "") + layout.pictureWords[i];
    run.add({.level = Issue::Level::warning,
             .code = "picture-words",
             .page = page.id,
             .lang = lang,
             .message = "The picture has words in another language (\u00ab" + shown +
                        "\u00bb). Give the " + LanguageNames::name(lang) +
                        " edition its own picture.",
             .fix = "ai picture " + num(number) + " " + lang});
}

// Resolution is tallied first, then blocks in index order, so block issues keep block order. The
// picture-words rule runs last, once per page and edition.
void edition(CheckRun &run, const Page &page, std::size_t number, const std::string &lang,
             const PageLayout &layout) {
    tallyResolution(run, page, lang, layout);
    for (std::size_t index = 0; index < page.blocks.size(); ++index)
        blockRules(run, page, number, index, lang, layout);
    pictureWordRule(run, page, number, lang, layout);
}

} // namespace plumet::PageChecks
