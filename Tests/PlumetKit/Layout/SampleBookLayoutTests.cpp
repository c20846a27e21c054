#include "Layout/LayoutEngine.hpp"

#include "Layout/RectMath.hpp"
#include "LayoutFixtures.hpp"
#include "SampleBook.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace plumet;
using namespace plumet::testing;

namespace {

// One engine and the sample book for all cases: the pictures are analysed once.
class SampleBookLayout : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sampleOwner = std::make_unique<SampleBook>();
        sample = sampleOwner.get();
        engineOwner = std::make_unique<LayoutEngine>(sample->book(), sample->root());
        engine = engineOwner.get();
    }
    static void TearDownTestSuite() {
        engineOwner.reset();
        sampleOwner.reset();
    }
    static inline std::unique_ptr<SampleBook> sampleOwner;
    static inline std::unique_ptr<LayoutEngine> engineOwner;
    static inline SampleBook *sample = nullptr;
    static inline LayoutEngine *engine = nullptr;
};

} // namespace

TEST_F(SampleBookLayout, EveryPageKeepsItsTextInPlaceAndOffTheSubject) {
    for (const Page &page : sample->book().orderedPages()) {
        for (std::string lang : {"en", "fr"}) {
            SCOPED_TRACE(page.id + " " + lang);
            PageLayout layout = engine->layout(page, lang);
            ASSERT_TRUE(layout.imageURL);
            ASSERT_TRUE(layout.imageRect);
            // 567 pixels over 8.75 inches of page and bleed.
            ASSERT_TRUE(layout.ppi);
            EXPECT_NEAR(*layout.ppi, 64.8, 0.1);
            const PageRaster &raster = engine->raster(page, lang);
            for (const BlockLayout &block : layout.blocks) {
                Rect safe{27, 27, 558, 558};
                EXPECT_TRUE(inside(block.region, safe));
                for (const LaidLine &line : block.lines) {
                    EXPECT_TRUE(inside(line.bounds(), block.region));
                    if (block.bubble) {
                        EXPECT_TRUE(inside(line.bounds(), block.bubble->core));
                    }
                    // Text stands on light, calm parts of the picture or on
                    // its cloud, never on a face.
                    EXPECT_LT(raster.subjectShare(line.bounds()), 0.5);
                }
                if (!block.lines.empty()) {
                    EXPECT_GE(block.worstContrast, 4.5f);
                }
                if (!block.overflow) {
                    EXPECT_EQ(block.overflowText, "");
                }
            }
        }
    }
}

TEST_F(SampleBookLayout, TwilightPageSetsItsTextRightOfTheGirl) {
    // Picture 03: a girl on the left of a white page; the text of both
    // editions goes straight onto the white part, clear of her.
    for (std::string lang : {"en", "fr"}) {
        SCOPED_TRACE(lang);
        PageLayout layout = engine->layout(sample->page(3), lang);
        ASSERT_EQ(layout.blocks.size(), 1u);
        const BlockLayout &text = layout.blocks[0];
        EXPECT_TRUE(text.usesPictureShape);
        EXPECT_FALSE(text.bubble);
        EXPECT_FALSE(text.overflow);
        EXPECT_GE(text.lines.size(), 4u);
        EXPECT_GT(text.textBounds.x, 90);
        EXPECT_LT(text.busyBehind, 0.05f);
        EXPECT_GT(text.worstContrast, 10);
    }
}

TEST_F(SampleBookLayout, EnginesOnSeveralThreadsAgree) {
    // Each thread makes its own engine; fonts and analyses are shared by the
    // process. Every thread must get the layouts one engine gets alone.
    std::vector<PageLayout> expected;
    for (const Page &page : sample->book().orderedPages())
        expected.push_back(engine->layout(page, "fr"));
    std::vector<std::vector<PageLayout>> results(3);
    std::vector<std::thread> threads;
    for (auto &result : results) {
        threads.emplace_back([&result] {
            LayoutEngine own(sample->book(), sample->root());
            for (const Page &page : sample->book().orderedPages())
                result.push_back(own.layout(page, "fr"));
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const auto &result : results)
        EXPECT_EQ(result, expected);
}

TEST_F(SampleBookLayout, OneEngineSharedByThreadsAgrees) {
    // One long-lived engine serves threads that meet the pictures in
    // different orders: its caches fill under contention and every thread
    // must still get the layouts an engine of its own gets.
    std::vector<Page> pages = sample->book().orderedPages();
    std::vector<PageLayout> expected;
    for (const Page &page : pages)
        expected.push_back(engine->layout(page, "fr"));
    auto shared = std::make_shared<LayoutEngine>(sample->book(), sample->root());
    std::vector<std::vector<PageLayout>> results(4, std::vector<PageLayout>(pages.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t n = 0; n < pages.size(); ++n) {
                std::size_t i = (n + t * pages.size() / results.size()) % pages.size();
                results[t][i] = shared->layout(pages[i], "fr");
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (const auto &result : results)
        EXPECT_EQ(result, expected);
}
