#include "Platform/TextEngine/Typesetter.hpp"

#include "Platform/TextEngine/FontFaceImpl.hpp"
#include "Platform/TextEngine/FontRegistry.hpp"
#include "Platform/TextEngine/UTF16.hpp"

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace plumet {

namespace {

// A glyph as HarfBuzz gave it, in font units of its face.
struct ShapedGlyph {
    std::uint32_t id = 0;
    std::uint32_t cluster = 0;
    std::int32_t xAdvance = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    bool unsafeToBreak = false;
};

// A stretch of text in one face, one script and one bidi level, shaped once.
struct Run {
    std::size_t start = 0;
    std::size_t end = 0;
    FontFaceRef face;
    double scale = 0; // points per font unit
    UBiDiLevel level = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    std::vector<ShapedGlyph> glyphs; // in HarfBuzz's (visual) order
    // The glyphs' clusters rise (left to right) or fall (right to left)
    // along the run, as HarfBuzz orders them by default: a line's glyphs
    // are then found by halving instead of by a look at every glyph.
    bool monotone = false;
};

// What is known of each offset of the text (0 to n inclusive).
enum OffsetFlag : std::uint8_t {
    BreakOpportunity = 1,
    HardBreak = 2,
    ClusterStart = 4,
    UnsafeToBreak = 8,
    WhiteSpace = 16, // the code unit at the offset
    GraphemeBoundary = 32,
};

struct UBiDiDeleter {
    void operator()(UBiDi *bidi) const { ubidi_close(bidi); }
};

struct UTextDeleter {
    void operator()(UText *text) const { utext_close(text); }
};

} // namespace

struct Typesetter::Data {
    std::u16string text;
    Font font;
    TextColor color;
    std::vector<Run> runs;
    std::vector<double> sums; // sums[i]: advance of everything before offset i
    mutable std::vector<std::uint8_t> flags;
    mutable bool graphemesKnown = false;
    bool mixedDirections = false;
    UBiDiLevel paragraphLevel = 0; // 1 for a right-to-left paragraph
};

// ICU's break iterators are costly to make, so each thread keeps one of each
// kind and points it at the text in hand.
static icu::BreakIterator *breakIterator(bool lines) {
    thread_local std::unique_ptr<icu::BreakIterator> lineIterator;
    thread_local std::unique_ptr<icu::BreakIterator> characterIterator;
    auto &slot = lines ? lineIterator : characterIterator;
    if (slot)
        return slot.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        lines ? icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status)
              : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made)
        return nullptr;
    slot = std::move(made);
    return slot.get();
}

// Runs `visit(offset, ruleStatus)` for every boundary the iterator finds.
template <typename Visit>
static void forEachBoundary(bool lines, const std::u16string &text, Visit visit) {
    icu::BreakIterator *iterator = breakIterator(lines);
    if (!iterator)
        return;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UTextDeleter> utext(
        utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    if (U_FAILURE(status))
        return;
    iterator->setText(utext.get(), status);
    if (U_FAILURE(status))
        return;
    for (int32_t p = iterator->first(); p != icu::BreakIterator::DONE; p = iterator->next())
        visit(static_cast<std::size_t>(p), iterator->getRuleStatus());
    // Leave the iterator pointing at nothing we are about to free.
    static const char16_t empty[1] = {0};
    std::unique_ptr<UText, UTextDeleter> none(utext_openUChars(nullptr, empty, 0, &status));
    iterator->setText(none.get(), status);
}

static hb_buffer_t *threadBuffer() {
    thread_local HbBufferPtr buffer(hb_buffer_create());
    hb_buffer_clear_contents(buffer.get());
    return buffer.get();
}

// Shapes text[start, end) in the face, with text[contextStart, contextEnd) as
// the surrounding text that contextual forms may look at.
static std::vector<ShapedGlyph> shape(const std::u16string &text, std::size_t contextStart,
                                      std::size_t contextEnd, std::size_t start, std::size_t end,
                                      const FontFace &face, bool rightToLeft, hb_script_t script) {
    hb_buffer_t *buffer = threadBuffer();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t *>(text.data() + contextStart),
                        static_cast<int>(contextEnd - contextStart),
                        static_cast<unsigned>(start - contextStart), static_cast<int>(end - start));
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, script);
    // No language: HarfBuzz would otherwise take the process locale's.
    hb_shape(face.impl().font.get(), buffer, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    std::vector<ShapedGlyph> glyphs(count);
    for (unsigned i = 0; i < count; ++i) {
        glyphs[i].id = infos[i].codepoint;
        glyphs[i].cluster = static_cast<std::uint32_t>(infos[i].cluster + contextStart);
        glyphs[i].xAdvance = positions[i].x_advance;
        glyphs[i].xOffset = positions[i].x_offset;
        glyphs[i].yOffset = positions[i].y_offset;
        glyphs[i].unsafeToBreak =
            (hb_glyph_info_get_glyph_flags(&infos[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
    }
    return glyphs;
}

static bool isResolvedScript(hb_script_t script) {
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
           script != HB_SCRIPT_UNKNOWN;
}

// Characters that take the face of the text around them: white space,
// controls, marks and invisible format characters.
static bool followsNeighbourFace(UChar32 c) {
    if (u_isUWhiteSpace(c))
        return true;
    auto mask = U_GET_GC_MASK(c);
    if (mask & (U_GC_M_MASK | U_GC_CC_MASK | U_GC_CF_MASK))
        return true;
    return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

static std::vector<UBiDiLevel> bidiLevels(const std::u16string &text, bool &mixed,
                                          UBiDiLevel &paragraphLevel) {
    std::vector<UBiDiLevel> levels(text.size(), 0);
    mixed = false;
    paragraphLevel = 0;
    // Right-to-left scripts and the bidi controls all lie at U+0590 and above.
    if (std::none_of(text.begin(), text.end(), [](char16_t u) { return u >= 0x0590; }))
        return levels;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, UBiDiDeleter> bidi(
        ubidi_openSized(static_cast<int32_t>(text.size()), 0, &status));
    if (U_FAILURE(status))
        return levels;
    ubidi_setPara(bidi.get(), text.data(), static_cast<int32_t>(text.size()), UBIDI_DEFAULT_LTR,
                  nullptr, &status);
    if (U_FAILURE(status))
        return levels;
    const UBiDiLevel *computed = ubidi_getLevels(bidi.get(), &status);
    if (U_FAILURE(status) || !computed)
        return levels;
    levels.assign(computed, computed + text.size());
    mixed = ubidi_getDirection(bidi.get()) != UBIDI_LTR;
    paragraphLevel = ubidi_getParaLevel(bidi.get()) % 2;
    return levels;
}

// Splits the text into runs of one face, script and bidi level.
static std::vector<Run> itemize(const std::u16string &text, const Font &font,
                                const std::vector<UBiDiLevel> &levels) {
    std::vector<Run> runs;
    const FontFaceRef &primary = font.face;
    if (!primary || text.empty())
        return runs;
    hb_unicode_funcs_t *unicode = hb_unicode_funcs_get_default();
    bool bold = primary->isBold();
    std::size_t n = text.size();
    FontFaceRef face;
    for (std::size_t i = 0; i < n;) {
        std::size_t start = i;
        UChar32 c = 0;
        U16_NEXT(text.data(), i, n, c);
        FontFaceRef charFace;
        bool hasOwn = primary->hasGlyph(static_cast<char32_t>(c));
        bool neighbourly = followsNeighbourFace(c);
        // Spaces stay in the book's face where it has them; marks and
        // invisible characters go with the letters around them.
        if (neighbourly && face && !(hasOwn && u_isUWhiteSpace(c)))
            charFace = face;
        else if (neighbourly || hasOwn)
            charFace = primary;
        else if (auto fallback = FontRegistry::fallbackFace(static_cast<char32_t>(c), bold))
            charFace = fallback;
        else
            charFace = primary; // no font has it: the primary face's missing-glyph box
        hb_script_t charScript = hb_unicode_script(unicode, static_cast<hb_codepoint_t>(c));
        bool resolved = isResolvedScript(charScript);

        // Spaces, digits and punctuation join the run they stand in.
        bool sameRun = !runs.empty() && runs.back().face == charFace &&
                       runs.back().level == levels[start] &&
                       (!resolved || charScript == runs.back().script ||
                        !isResolvedScript(runs.back().script));
        if (sameRun) {
            runs.back().end = i;
            if (resolved)
                runs.back().script = charScript;
        } else {
            Run run;
            run.start = start;
            run.end = i;
            run.face = charFace;
            run.scale = font.size / charFace->unitsPerEm();
            run.level = levels[start];
            run.script = resolved ? charScript : HB_SCRIPT_COMMON;
            runs.push_back(std::move(run));
        }
        face = charFace;
    }
    return runs;
}

static bool isMonotone(const Run &run) {
    auto rising = [](const ShapedGlyph &a, const ShapedGlyph &b) { return a.cluster < b.cluster; };
    auto falling = [](const ShapedGlyph &a, const ShapedGlyph &b) { return a.cluster > b.cluster; };
    return run.level % 2 == 0 ? std::is_sorted(run.glyphs.begin(), run.glyphs.end(), rising)
                              : std::is_sorted(run.glyphs.begin(), run.glyphs.end(), falling);
}

// The run's glyphs whose clusters lie in [a, b), in their order.
static std::vector<ShapedGlyph> glyphsWithin(const Run &run, std::size_t a, std::size_t b) {
    std::vector<ShapedGlyph> glyphs;
    if (!run.monotone) {
        for (const ShapedGlyph &glyph : run.glyphs)
            if (glyph.cluster >= a && glyph.cluster < b)
                glyphs.push_back(glyph);
        return glyphs;
    }
    auto first = run.glyphs.begin();
    auto last = run.glyphs.end();
    if (run.level % 2 == 0) {
        first = std::partition_point(first, last, [&](const auto &g) { return g.cluster < a; });
        last = std::partition_point(first, last, [&](const auto &g) { return g.cluster < b; });
    } else {
        first = std::partition_point(first, last, [&](const auto &g) { return g.cluster >= b; });
        last = std::partition_point(first, last, [&](const auto &g) { return g.cluster >= a; });
    }
    return {first, last};
}

Typesetter::Typesetter(std::string_view utf8, Font font, TextColor color)
    : data_(std::make_unique<Data>()) {
    Data &d = *data_;
    d.text = UTF16::fromUTF8(utf8);
    d.font = std::move(font);
    d.color = color;
    std::size_t n = d.text.size();
    d.flags.assign(n + 1, 0);
    d.sums.assign(n + 1, 0.0);

    auto levels = bidiLevels(d.text, d.mixedDirections, d.paragraphLevel);
    d.runs = itemize(d.text, d.font, levels);

    std::vector<double> advances(n + 1, 0.0);
    for (Run &run : d.runs) {
        run.glyphs =
            shape(d.text, 0, n, run.start, run.end, *run.face, run.level % 2 == 1, run.script);
        run.monotone = isMonotone(run);
        for (const ShapedGlyph &glyph : run.glyphs) {
            advances[glyph.cluster] += glyph.xAdvance * run.scale;
            d.flags[glyph.cluster] |= ClusterStart;
            if (glyph.unsafeToBreak)
                d.flags[glyph.cluster] |= UnsafeToBreak;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        d.sums[i + 1] = d.sums[i] + advances[i];
    d.flags[0] |= ClusterStart;
    d.flags[n] |= ClusterStart;

    for (std::size_t i = 0; i < n; ++i)
        if (u_isUWhiteSpace(d.text[i]))
            d.flags[i] |= WhiteSpace;
    forEachBoundary(true, d.text, [&](std::size_t offset, int32_t status) {
        if (offset == 0 || offset > n)
            return;
        d.flags[offset] |= BreakOpportunity;
        if (status >= UBRK_LINE_HARD && status < UBRK_LINE_HARD_LIMIT)
            d.flags[offset] |= HardBreak;
    });
    d.flags[n] |= BreakOpportunity;
}

Typesetter::~Typesetter() = default;

std::size_t Typesetter::length() const { return data_->text.size(); }

char16_t Typesetter::codeUnit(std::size_t offset) const { return data_->text.at(offset); }

bool Typesetter::isAlphanumeric(std::size_t offset) const {
    char16_t unit = data_->text.at(offset);
    if (U16_IS_SURROGATE(unit))
        return false;
    return (U_GET_GC_MASK(unit) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool Typesetter::isLineBreakOpportunity(std::size_t offset) const {
    return offset < data_->flags.size() && (data_->flags[offset] & BreakOpportunity);
}

double Typesetter::width(std::size_t start, std::size_t end) const {
    const auto &sums = data_->sums;
    end = std::min(end, sums.size() - 1);
    start = std::min(start, end);
    return sums[end] - sums[start];
}

std::size_t Typesetter::suggestLineBreak(std::size_t start, double width) const {
    const Data &d = *data_;
    std::size_t n = d.text.size();
    if (start >= n)
        return 0;
    // A break fits when the text before it, less its trailing white space, fits.
    const double limit = width + 1e-9;
    std::size_t best = 0;
    std::size_t visibleEnd = start;
    for (std::size_t p = start + 1; p <= n; ++p) {
        if (!(d.flags[p - 1] & WhiteSpace))
            visibleEnd = p;
        if (!(d.flags[p] & BreakOpportunity))
            continue;
        if (d.sums[visibleEnd] - d.sums[start] > limit)
            break;
        best = p;
        if (d.flags[p] & HardBreak)
            break;
    }
    if (best > 0)
        return best - start;

    // No opportunity fits: as many whole grapheme clusters as fit, at least one.
    if (!d.graphemesKnown) {
        forEachBoundary(false, d.text, [&](std::size_t offset, int32_t) {
            if (offset <= n)
                d.flags[offset] |= GraphemeBoundary;
        });
        d.flags[n] |= GraphemeBoundary;
        d.graphemesKnown = true;
    }
    std::size_t end = start + 1;
    while (end < n && !(d.flags[end] & GraphemeBoundary))
        ++end;
    for (std::size_t p = end + 1; p <= n; ++p) {
        if (!(d.flags[p] & GraphemeBoundary))
            continue;
        if (d.sums[p] - d.sums[start] > limit)
            break;
        end = p;
    }
    return end - start;
}

// Whether the glyphs shaped for the whole text may be cut at `offset`.
static bool safeCut(const std::vector<std::uint8_t> &flags, std::size_t offset) {
    return (flags[offset] & ClusterStart) && !(flags[offset] & UnsafeToBreak);
}

ShapedLineRef Typesetter::createLine(std::size_t start, std::size_t count) const {
    const Data &d = *data_;
    std::size_t n = d.text.size();
    start = std::min(start, n);
    std::size_t end = std::min(n, start + count);

    // White space at the line's end takes the paragraph's direction, so
    // that in a right-to-left paragraph it hangs off the line's left end.
    std::size_t trailingStart = end;
    while (trailingStart > start && (d.flags[trailingStart - 1] & WhiteSpace))
        --trailingStart;

    struct Piece {
        const Run *run;
        UBiDiLevel level;
        std::vector<ShapedGlyph> glyphs;
    };
    std::vector<Piece> pieces;
    auto addPiece = [&](const Run &run, std::size_t a, std::size_t b, UBiDiLevel level) {
        Piece piece{&run, level, {}};
        if (a == run.start && b == run.end) {
            piece.glyphs = run.glyphs;
        } else if ((a == run.start || safeCut(d.flags, a)) &&
                   (b == run.end || safeCut(d.flags, b))) {
            piece.glyphs = glyphsWithin(run, a, b);
        } else {
            // The cut changes the glyphs (a ligature or joining form across
            // it): shape this piece again, seeing only the line's own text.
            piece.glyphs =
                shape(d.text, start, end, a, b, *run.face, run.level % 2 == 1, run.script);
        }
        pieces.push_back(std::move(piece));
    };
    // The runs lie in text order: the line's start is found by halving, so
    // a line costs the same at the start of a long text as at its end.
    auto firstRun = std::partition_point(d.runs.begin(), d.runs.end(),
                                         [&](const Run &run) { return run.end <= start; });
    for (auto it = firstRun; it != d.runs.end() && it->start < end; ++it) {
        const Run &run = *it;
        std::size_t a = std::max(run.start, start);
        std::size_t b = std::min(run.end, end);
        if (a >= b)
            continue;
        if (!d.mixedDirections || b <= trailingStart) {
            addPiece(run, a, b, run.level);
            continue;
        }
        if (a < trailingStart)
            addPiece(run, a, trailingStart, run.level);
        addPiece(run, std::max(a, trailingStart), b, d.paragraphLevel);
    }

    // Display order of the pieces by their bidi levels.
    std::vector<int32_t> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    if (d.mixedDirections && pieces.size() > 1) {
        std::vector<UBiDiLevel> levels;
        for (const Piece &piece : pieces)
            levels.push_back(piece.level);
        ubidi_reorderVisual(levels.data(), static_cast<int32_t>(levels.size()), order.data());
    }

    auto line = std::make_shared<ShapedLine>();
    line->color = d.color;
    double pen = 0;
    double trailing = 0;
    for (int32_t index : order) {
        const Piece &piece = pieces[static_cast<std::size_t>(index)];
        const Run &run = *piece.run;
        GlyphRun glyphRun;
        glyphRun.face = run.face;
        glyphRun.size = d.font.size;
        glyphRun.rightToLeft = run.level % 2 == 1; // the direction it was shaped in
        glyphRun.glyphs.reserve(piece.glyphs.size());
        for (const ShapedGlyph &glyph : piece.glyphs) {
            double advance = glyph.xAdvance * run.scale;
            glyphRun.glyphs.push_back({glyph.id, pen + glyph.xOffset * run.scale,
                                       -glyph.yOffset * run.scale, glyph.cluster});
            pen += advance;
            if (glyph.cluster >= trailingStart)
                trailing += advance;
        }
        line->ascent = std::max(line->ascent, run.face->ascender() * run.scale);
        line->descent = std::max(line->descent, run.face->descender() * run.scale);
        line->runs.push_back(std::move(glyphRun));
    }
    if (pieces.empty()) {
        line->ascent = d.font.ascent();
        line->descent = d.font.descent();
    }
    // The line's origin is where its visible text begins.
    if (d.paragraphLevel % 2 == 1 && trailing > 0)
        for (GlyphRun &run : line->runs)
            for (PositionedGlyph &glyph : run.glyphs)
                glyph.x -= trailing;
    line->width = pen;
    line->trailingWhitespaceWidth = trailing;
    line->textStart = static_cast<std::uint32_t>(start);
    line->textLength = static_cast<std::uint32_t>(end - start);
    return line;
}

std::string Typesetter::text(std::size_t start, std::size_t count) const {
    std::u16string_view all(data_->text);
    start = std::min(start, all.size());
    return UTF16::toUTF8(all.substr(start, count));
}

const Font &Typesetter::font() const { return data_->font; }

} // namespace plumet
