#include "TwikFixture.hpp"

#include <gmock/gmock.h>

#include <regex>

namespace twik::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

using ExamplePageTest = TwikTest;

// A picture of one of the sample books, as a script names it.
std::string picture(const std::string &sample, const std::string &name) {
    return "\"" + (fs::path(PLUMET_EXAMPLES_DIR) / sample / "images" / name).string() + "\"";
}

const std::string shortText = "This looks like a nice house.";
const std::string longText =
    "Her favourite time of day was just after sunset. When it got too dark to see the plants, "
    "Wangari knew it was time to go home.\n\nShe would follow the narrow paths through the "
    "fields, crossing rivers as she went.";

// Texts of the sample books on their pictures, drawn as two-page pictures
// with the text in the place of the cloud template on the left-hand page, as
// the demo makes them but in the automatic fit: pages 2 and 4 are the kinds
// of page whose light area cannot hold the text, pages 6, 8 and 10 fit in
// their light area and page 12 asks for a cloud.
std::string examplesScript() {
    struct Scene {
        std::string picture;
        const std::string &text;
        std::string fit;
    };
    const Scene scenes[] = {
        // A short text beside a large white area.
        {picture("a-tiny-seed", "04.jpg"), shortText, ""},
        // A long text on a round picture on white.
        {picture("a-house-for-mouse", "03.jpg"), longText, ""},
        {picture("a-tiny-seed", "06.jpg"), shortText, ""},
        {picture("a-house-for-mouse", "07.jpg"), longText, ""},
        {picture("a-house-for-mouse", "05.jpg"), shortText, ""},
        {picture("a-tiny-seed", "04.jpg"), longText, "bubble"},
    };
    std::string script = "template 2 cloud\n";
    int left = 2;
    for (const Scene &scene : scenes) {
        std::string page = std::to_string(left);
        if (left > 2)
            script += "insert-page after " + std::to_string(left - 1) + " template cloud\n";
        script += "image " + page + " " + scene.picture + "\n";
        script += "text " + page + " <<<\n" + scene.text + "\n>>>\n";
        if (!scene.fit.empty())
            script += "fit " + page + " text " + scene.fit + "\n";
        script += "insert-page after " + page + " template picture\nspread " + page + " on\n";
        left += 2;
    }
    return script;
}

TEST_F(ExamplePageTest, AutomaticPlaceSetsWholeTextsAndLeavesPagesThatFitAsTheyWere) {
    makeBook(examplesScript());
    // The light area cannot hold these texts: they go into a cloud whole.
    for (std::string page : {"2", "4"}) {
        Outcome run = twik({"layout", "book", page});
        ASSERT_EQ(run.status, 0) << run;
        auto lines = run.lines();
        ASSERT_GE(lines.size(), 3u) << run;
        EXPECT_THAT(lines[1], MatchesRegex("block text fit auto pictureShape false overflow false "
                                           ".* bubble \\([0-9., ]+\\) .*"))
            << page;
    }
    Outcome check = twik({"check", "book"});
    EXPECT_EQ(check.out.find("does not fit"), std::string::npos) << check;

    // Texts that fit their light area, and a cloud, laid out exactly as
    // before the light area learnt to give way to a cloud.
    struct Case {
        std::string page;
        std::string dump;
    };
    const Case cases[] = {
        {"6", R"(page p06 size 18.0 ppi 64 words-in-picture []
block text fit auto pictureShape true overflow false fill 0.12 region (73.0, 73.0, 466.0, 466.0) text (248.0, 473.0, 116.0, 54.0) bubble - subject 0.000 contrast 15.7
  shape rows 152: y 73…535
  248,495 w115 This looks like 
  251,519 w108 a nice house.
)"},
        {"8", R"(page p08 size 18.0 ppi 32 words-in-picture []
block text fit auto pictureShape true overflow false fill 0.72 region (73.0, 73.0, 466.0, 466.0) text (97.0, 198.0, 351.0, 320.0) bubble - subject 0.000 contrast 14.2
  shape rows 152: y 73…535
  164,220 w282 Her favourite time of day was 
  105,333 w177 after sunset. When it 
  99,357 w188 got too dark to see the 
  103,381 w181 plants, Wangari knew 
  97,404 w193 it was time to go home.
  106,439 w171 She would follow the 
  97,463 w182 narrow paths through 
  110,486 w155 the fields, crossing 
  106,510 w156 rivers as she went.
)"},
        {"10", R"(page p10 size 18.0 ppi 32 words-in-picture []
block text fit auto pictureShape true overflow false fill 0.12 region (73.0, 73.0, 466.0, 466.0) text (136.0, 476.0, 117.0, 54.0) bubble - subject 0.000 contrast 15.7
  shape rows 152: y 73…535
  136,498 w115 This looks like 
  138,522 w108 a nice house.
)"},
        {"12", R"(page p12 size 18.0 ppi 64 words-in-picture []
block text fit bubble pictureShape false overflow false fill 0.45 region (73.0, 73.0, 466.0, 466.0) text (244.0, 89.0, 279.0, 183.0) bubble (233.0, 78.0, 301.0, 206.0) subject 0.222 contrast 15.0
  260,111 w246 Her favourite time of day was 
  244,135 w277 just after sunset. When it got
  252,159 w262 dark to see the plants, Wangar
  263,182 w240 knew it was time to go home.
  265,217 w236 She would follow the narrow 
  281,241 w204 paths through the fields, 
  268,264 w230 crossing rivers as she went.
)"},
    };
    for (const Case &c : cases) {
        Outcome run = twik({"layout", "book", c.page});
        ASSERT_EQ(run.status, 0) << run;
        EXPECT_EQ(run.out, c.dump) << c.page;
    }
}

TEST_F(ExamplePageTest, ExportWarnsOfEveryPageWhoseTextIsCut) {
    // Page 2's text in a box far too small for it; page 1 has no text.
    std::string text;
    for (int i = 1; i <= 8; ++i)
        text += (i > 1 ? "\n\n" : "") + longText;
    auto root = makeBook("text 2 <<<\n" + text + "\n>>>\nfit 2 text box\n");
    Outcome check = twik({"check", "book"});
    std::smatch left;
    ASSERT_TRUE(std::regex_search(check.out, left, std::regex("page 2 .*: ([0-9]+) characters")))
        << check;

    // Standard output and status as ever; one warning line for page 2 on
    // standard error, with as many characters as the check counts.
    const std::string warning =
        "warning: page 2: the text does not fit at 18 pt: " + left[1].str() +
        " characters are cut, from \"[^\"]+…\".\n";
    struct Case {
        std::string kind;
        std::size_t outLines;
        std::string err;
    };
    const Case cases[] = {
        {"amazon-interior", 3, warning}, // the file, the page size, the blank pages
        {"home", 2, warning},
        {"images", 3, warning},  // two pictures and the note
        {"amazon-cover", 2, ""}, // no book page: its own note tells of its back text
    };
    for (const Case &c : cases) {
        Outcome run = twik({"export", "book", c.kind, "--out", "out-" + c.kind});
        EXPECT_EQ(run.status, 0) << c.kind << run;
        EXPECT_EQ(run.lines().size(), c.outLines) << c.kind << run;
        EXPECT_THAT(run.lines().front(), StartsWith((work() / ("out-" + c.kind)).string()));
        EXPECT_THAT(run.err, MatchesRegex(c.err)) << c.kind;
    }

    // Once the text fits, the export says nothing more.
    Outcome shortened = twik({"run", "book", "-"}, "text 2 <<<\n" + longText + "\n>>>\n");
    ASSERT_EQ(shortened.status, 0) << shortened;
    Outcome fits = twik({"export", "book", "home"});
    EXPECT_EQ(fits.status, 0) << fits;
    EXPECT_THAT(fits.lines(), ElementsAre((root / "exports" / "fox-en-home-print.pdf").string(),
                                          StartsWith("Trim-size pages without bleed")));
    EXPECT_EQ(fits.err, "");
}

} // namespace
} // namespace twik::testing
