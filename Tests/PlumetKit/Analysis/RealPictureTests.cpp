// The analysis on the sample books' real illustrations, and on lettering the
// test draws itself.

#include "Analysis/ImageAnalyzer.hpp"
#include "Platform/ImageCodec/CairoImage.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>

using namespace plumet;
namespace fs = std::filesystem;

namespace {

const fs::path examples = PLUMET_EXAMPLES_DIR;

// Keeps the images of both sample books whose file name starts with "cover" when covers is true,
// and all the others when it is false.
std::vector<fs::path> pictures(bool covers) {
    std::vector<fs::path> found;
    for (const char *book : {"a-tiny-seed", "a-house-for-mouse"})
        for (const auto &entry : fs::directory_iterator(examples / book / "images"))
            if ((entry.path().filename().string().rfind("cover", 0) == 0) == covers)
                found.push_back(entry.path());
    // directory_iterator yields entries in no set order, so sorting makes each run trace the
    // pictures in the same order.
    std::sort(found.begin(), found.end());
    return found;
}

// A picture that fails to decode is reported as a failed expectation but still yields an empty
// image, so the calling loop goes on to the next picture.
RGBAImage thumbnail(const fs::path &picture) {
    auto image = ImageCodec::decodeFile(picture, 1024);
    EXPECT_TRUE(image) << picture;
    return image ? *image : RGBAImage{};
}

// Dark red lettering on a cream ground, as a painted title might be.
RGBAImage drawnWord(const char *word) {
    // FreeType failures are only expected, not asserted, so the drawing runs on and a missing font
    // shows up as a failed recognition afterwards.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    std::string font = std::string(PLUMET_TEST_FONTS_DIR) + "/PTSerif-Bold.ttf";
    EXPECT_EQ(FT_New_Face(library, font.c_str(), 0, &face), 0);
    // The word is drawn at size 90 with its baseline at y 150, starting 80 px from the left, so it
    // fits well inside the 800 × 300 cream ground.
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 300);
    cairo_t *cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.95, 0.9, 0.7);
    cairo_paint(cr);
    cairo_font_face_t *cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_set_font_face(cr, cairoFace);
    cairo_set_font_size(cr, 90);
    cairo_set_source_rgb(cr, 0.6, 0.1, 0.1);
    cairo_move_to(cr, 80, 150);
    cairo_show_text(cr, word);
    cairo_destroy(cr);
    auto image = imageFromCairoSurface(surface);
    cairo_surface_destroy(surface);
    // The cairo font face refers to the FreeType face, so it is released before that face, and the
    // FreeType library is released last.
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return image ? *image : RGBAImage{};
}

} // namespace

TEST(RealPictures, PaintedTitleIsFoundAsLatinWordsAndMarkedAsSubject) {
    auto bytes = ImageCodec::readFile(examples / "a-tiny-seed/images/cover-fr.jpg");
    ASSERT_TRUE(bytes);
    auto a = ImageAnalyzer::compute(*bytes);
    ASSERT_TRUE(a);
    auto title = std::find_if(a->words.begin(), a->words.end(),
                              [](const auto &w) { return w.text == "Une petite graine"; });
    ASSERT_NE(title, a->words.end());
    for (const auto &word : a->words)
        EXPECT_EQ(word.script(), "Latin") << word.text;
    // The title's own cells are lettering.
    int c0 = int(title->box.x * a->cols), c1 = int((title->box.x + title->box.w) * a->cols);
    int r0 = int(title->box.y * a->rows), r1 = int((title->box.y + title->box.h) * a->rows);
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            ASSERT_EQ(a->subject[a->idx(c, r)], 1.0f) << c << "," << r;
}

TEST(RealPictures, LatinCoversGiveLatinWordsOnly) {
    for (const auto &cover : pictures(true)) {
        SCOPED_TRACE(cover.string());
        auto found = ImageAnalyzer::recognizeWords(thumbnail(cover));
        EXPECT_FALSE(found.words.empty()) << "every cover carries its title and authors";
        for (const auto &word : found.words)
            EXPECT_EQ(word.script(), "Latin") << word.text;
    }
}

TEST(RealPictures, ACyrillicWordGivesThatWordOnly) {
    auto found = ImageAnalyzer::recognizeWords(drawnWord("МОЛОКО"));
    ASSERT_EQ(found.words.size(), 1u);
    EXPECT_EQ(found.words[0].text, "МОЛОКО");
    EXPECT_EQ(found.words[0].script(), "Cyrillic");
    EXPECT_EQ(found.boxes.size(), 1u) << "the Latin misreading gives no second box";

    auto latin = ImageAnalyzer::recognizeWords(drawnWord("Une graine"));
    ASSERT_EQ(latin.words.size(), 1u);
    EXPECT_EQ(latin.words[0].text, "Une graine");
}

TEST(RealPictures, StoryPicturesGiveNoWordsAndNoLettering) {
    for (const auto &picture : pictures(false)) {
        SCOPED_TRACE(picture.string());
        auto found = ImageAnalyzer::recognizeWords(thumbnail(picture));
        // The message is streamed only when the expectation fails, and then words is not empty, so
        // front() has an element to read.
        EXPECT_TRUE(found.words.empty()) << found.words.front().text;
        EXPECT_TRUE(found.boxes.empty());
    }
}

TEST(RealPictures, PlainSkyIsLight) {
    // The pale sky above the zebra, right half of the first spread.
    auto bytes = ImageCodec::readFile(examples / "a-tiny-seed/images/01.jpg");
    ASSERT_TRUE(bytes);
    auto a = ImageAnalyzer::compute(*bytes, false);
    ASSERT_TRUE(a);
    // The region covers rows 5% to 30% and columns 60% to 95% of the grid. Every cell there must
    // be light, and below 0.45, the most that saliency alone can give, so no foreground or
    // lettering was found there.
    for (int r = int(0.05 * a->rows); r < int(0.3 * a->rows); ++r) {
        for (int c = int(0.6 * a->cols); c < int(0.95 * a->cols); ++c) {
            ASSERT_EQ(a->light[a->idx(c, r)], 1) << c << "," << r;
            ASSERT_LT(a->subject[a->idx(c, r)], 0.45f) << c << "," << r;
        }
    }
}
