// The languages sheet over a real book, with a fake `claude` that
// translates: the languages offered and marked, the count on the button,
// the AI chosen, editions made in the list's order with their sizes fitted,
// and one edition translated once however often it is asked for.
#include "Sheets/EditionsSheet.hpp"

#include "Plumet/Sheets/SheetsTesting.hpp"

#include "Model/LanguageNames.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <set>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::waitUntil;

class EditionsSheetTest : public testing::SheetTest {
  protected:
    EditionsSheetTest() : SheetTest({"en"}) {}

    // A `claude` that translates into Spanish and Greek, noting each
    // language it was asked for; with `gate`, it first waits for that file.
    void translatingClaude(const std::optional<fs::path> &gate = std::nullopt) {
        std::string body = "cat > \"$R.stdin\"\n";
        if (gate)
            body += "for i in $(seq 600); do [ -f '" + gate->string() +
                    "' ] && break; sleep 0.05; done\n";
        for (const char *lang : {"es", "el"}) {
            std::string script = "```plumet\n";
            for (std::size_t page = 1; page <= 3; ++page)
                script += "text " + std::to_string(page) + " text1 " + lang + " <<<\n" + lang +
                          " " + std::to_string(page) + "\n>>>\n";
            script += "```";
            auto canned = world.cannedFile(
                lang,
                nlohmann::json{{"type", "result"}, {"is_error", false}, {"result", script}}.dump());
            body += std::string("if grep -q 'for the ") + lang +
                    " edition' \"$R.stdin\"; then echo " + lang + " >> \"$R.langs\"; cat '" +
                    canned.string() + "'; exit 0; fi\n";
        }
        auto nothing = world.cannedFile(
            "nothing",
            nlohmann::json{{"type", "result"}, {"is_error", false}, {"result", "Fine."}}.dump());
        body += "cat '" + nothing.string() + "'\n";
        world.writeTool("claude", body);
    }

    std::vector<std::string> languagesAsked() const {
        std::vector<std::string> asked;
        std::string all = testing::readFile(world.records() / "claude.langs");
        for (std::size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
             start = end + 1)
            asked.push_back(all.substr(start, end - start));
        return asked;
    }
};

TEST_F(EditionsSheetTest, OffersTheCommonLanguagesTheBookLacks) {
    EditionsSheet sheet(store, nullptr);
    EXPECT_EQ(sheet.editionsNow()->text(), "Editions now: English");
    std::vector<std::string> offered = sheet.offered();
    ASSERT_EQ(offered.size(), 19u);
    EXPECT_EQ(offered.front(), "es");
    EXPECT_EQ(offered.back(), "el");
    EXPECT_EQ(sheet.box("en"), nullptr);

    // The print service's languages carry no mark; five others do.
    std::vector<std::string> marked;
    for (const std::string &code : offered) {
        ASSERT_TRUE(sheet.box(code)) << code;
        EXPECT_EQ(sheet.box(code)->text().toStdString(), LanguageNames::name(code));
        if (QLabel *mark = sheet.printerMark(code)) {
            marked.push_back(code);
            EXPECT_EQ(mark->toolTip(), "Amazon does not print this language; home print works");
            EXPECT_FALSE(mark->pixmap().isNull());
        }
    }
    EXPECT_THAT(marked, ElementsAre("ru", "tr", "cs", "ro", "el"));

    // The count follows the boxes; the wording stays.
    EXPECT_EQ(sheet.makeButton()->text(), "Make 0 Edition(s)");
    EXPECT_FALSE(sheet.makeButton()->isEnabled());
    sheet.box("de")->click();
    EXPECT_EQ(sheet.makeButton()->text(), "Make 1 Edition(s)");
    EXPECT_TRUE(sheet.makeButton()->isEnabled());
    sheet.box("it")->click();
    EXPECT_EQ(sheet.makeButton()->text(), "Make 2 Edition(s)");
    sheet.box("de")->click();
    sheet.box("it")->click();
    EXPECT_EQ(sheet.makeButton()->text(), "Make 0 Edition(s)");
    EXPECT_FALSE(sheet.makeButton()->isEnabled());
}

// The grid follows the book while the sheet is open: a language that became
// an edition meanwhile can no longer be ticked, nor made again by a box
// ticked before.
TEST_F(EditionsSheetTest, LanguagesThatBecomeEditionsLeaveTheGrid) {
    EditionsSheet sheet(store, nullptr);
    sheet.box("es")->click();
    sheet.box("de")->click();
    EXPECT_EQ(sheet.makeButton()->text(), "Make 2 Edition(s)");

    Book book = store.book();
    book.languages.push_back("es");
    store.commit(book, "Spanish edition by hand");
    EXPECT_EQ(sheet.editionsNow()->text(), "Editions now: English, Spanish");
    EXPECT_EQ(sheet.box("es"), nullptr);
    EXPECT_EQ(sheet.picked(), (std::set<std::string>{"de"}));
    EXPECT_EQ(sheet.makeButton()->text(), "Make 1 Edition(s)");

    // Every common language an edition: nothing left to offer.
    for (const auto &[code, name] : LanguageNames::common) {
        if (std::find(book.languages.begin(), book.languages.end(), code) == book.languages.end())
            book.languages.emplace_back(code);
    }
    store.commit(book, "Every language by hand");
    EXPECT_TRUE(sheet.offered().empty());
    EXPECT_EQ(sheet.box("de"), nullptr);
    EXPECT_TRUE(sheet.picked().empty());
    EXPECT_EQ(sheet.makeButton()->text(), "Make 0 Edition(s)");
    EXPECT_FALSE(sheet.makeButton()->isEnabled());
}

TEST_F(EditionsSheetTest, TheAIChosenHereIsTheWindows) {
    store.setProvider(AIProvider::claude);
    {
        EditionsSheet sheet(store, nullptr);
        QComboBox *picker = sheet.providerPicker();
        ASSERT_EQ(picker->count(), 2);
        EXPECT_EQ(picker->itemText(0), "Claude");
        EXPECT_EQ(picker->itemText(1), "ChatGPT");
        EXPECT_EQ(picker->currentText(), "Claude");
        picker->setCurrentIndex(1);
        emit picker->activated(1);
        sheet.doneButton()->click();
    }
    EXPECT_EQ(store.provider(), AIProvider::chatgpt);
}

// Ticked Greek, then Spanish: Spanish is made first, the list's order.
TEST_F(EditionsSheetTest, MakesTheTickedEditionsInTheListsOrderWithTheirSizesFitted) {
    translatingClaude();
    EditionsSheet sheet(store, nullptr);
    sheet.open();
    sheet.box("el")->click();
    sheet.box("es")->click();
    click(sheet.makeButton());
    EXPECT_FALSE(sheet.isVisible()) << "the sheet closes as the work starts";
    EXPECT_EQ(store.busy(), "Making 2 edition(s)…");
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));

    EXPECT_THAT(languagesAsked(), ElementsAre("es", "el"));
    EXPECT_THAT(messages(), ElementsAre("Greek edition by Claude", "Spanish edition by Claude",
                                        "Start of history"));
    EXPECT_EQ(store.book().languages, (std::vector<std::string>{"en", "es", "el"}));
    EXPECT_EQ(*store.book().pages.get(pageID(2))->blocks[0].text.get("es"), "es 2");
    EXPECT_TRUE(store.book().sizes.get("es")) << "the Spanish edition got its size";
    EXPECT_TRUE(store.book().sizes.get("el"));
}

// A second click, or the sheet opened again while the first run still
// translates, must not translate and commit the same edition twice.
TEST_F(EditionsSheetTest, AnEditionBeingMadeIsNotMadeAgain) {
    fs::path gate = world.root() / "go";
    translatingClaude(gate);
    auto first = std::make_unique<EditionsSheet>(store, nullptr);
    first->box("es")->click();
    click(first->makeButton());
    EXPECT_EQ(store.editionsUnderWay(), (std::set<std::string>{"es"}));

    // The sheet opened again offers Spanish no more; asking the store
    // directly changes nothing either.
    EditionsSheet again(store, nullptr);
    EXPECT_EQ(again.box("es"), nullptr);
    EXPECT_EQ(again.offered().size(), 18u);
    store.makeEditions({"es", "es"});
    again.box("el")->click();
    click(again.makeButton());
    EXPECT_EQ(store.editionsUnderWay(), (std::set<std::string>{"es", "el"}));

    testing::writeFile(gate, "");
    ASSERT_TRUE(waitUntil([&] { return store.editionsUnderWay().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !store.busy(); }));
    EXPECT_THAT(languagesAsked(), ElementsAre("es", "el"));
    EXPECT_THAT(messages(), ElementsAre("Greek edition by Claude", "Spanish edition by Claude",
                                        "Start of history"));
    EXPECT_EQ(store.book().languages, (std::vector<std::string>{"en", "es", "el"}));
}

} // namespace
} // namespace plumet
