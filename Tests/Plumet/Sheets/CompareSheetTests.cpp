// The compare sheet over a real book's history: the versions it starts
// from, the change list between two versions, word differences of texts,
// other values before and after, and versions it cannot read.
#include "Sheets/CompareSheet.hpp"

#include "Desktop/Icons.hpp"
#include "Plumet/Sheets/SheetsTesting.hpp"
#include "Sheets/WordDiffText.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace plumet {
namespace {

using ::testing::ElementsAre;

// A row of the change list as the author reads it: its title, then either
// the word diff or the lines before and after.
std::vector<std::string> rowsOf(const CompareSheet &sheet) {
    std::vector<std::string> rows;
    for (QWidget *row : sheet.changeList()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        std::string text;
        for (QObject *part : row->children()) {
            if (auto *label = qobject_cast<QLabel *>(part))
                text += (text.empty() ? "" : " | ") + label->text().toStdString();
            else if (auto *diff = qobject_cast<WordDiffText *>(part))
                text += " | diff: " + diff->document().toPlainText().toStdString();
        }
        rows.push_back(text);
    }
    return rows;
}

// The words of a word diff with their looks: "+word" bold green, "-word"
// struck through in red, plain words as they are.
std::vector<std::string> looksOf(const WordDiffText &diff) {
    std::vector<std::string> words;
    for (QTextBlock block = diff.document().begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QTextCharFormat format = fragment.fragment().charFormat();
            std::string text = fragment.fragment().text().toStdString();
            if (format.fontStrikeOut()) {
                EXPECT_EQ(format.foreground().color(), Icons::red) << text;
                words.push_back("-" + text);
            } else if (format.fontWeight() == QFont::Bold) {
                EXPECT_EQ(format.foreground().color(), Icons::green) << text;
                words.push_back("+" + text);
            } else {
                words.push_back(text);
            }
        }
    }
    return words;
}

class CompareSheetTest : public testing::SheetTest {};

TEST_F(CompareSheetTest, AHistoryOfOneVersionHasNoDifferences) {
    CompareSheet sheet(store, nullptr);
    sheet.show();
    ASSERT_EQ(store.versions().size(), 1u);
    EXPECT_EQ(sheet.from(), store.versions()[0].id);
    EXPECT_EQ(sheet.to(), store.versions()[0].id);
    EXPECT_TRUE(sheet.changes().empty());
    EXPECT_TRUE(sheet.noDifferences()->isVisible());
    EXPECT_EQ(sheet.noDifferences()->text(), "No differences.");
    EXPECT_EQ(sheet.fromPicker()->count(), 1);
    EXPECT_EQ(sheet.fromPicker()->currentText(), CompareSheet::label(store.versions()[0]));
}

TEST_F(CompareSheetTest, ListsTheChangesBetweenTwoVersions) {
    store.run({BookStore::command("text", {pageID(2), "text1", "en"},
                                  "The seed flew over\nthe <b>sea</b>.")},
              "Page 2: edited the English text");
    Book book = store.book();
    book.style.size = 20;
    store.commit(book, "Book style: Andika 20 pt");
    store.run({BookStore::command("text", {pageID(2), "text1", "en"},
                                  "The seed sailed over\nthe <b>sea</b>. It slept.")},
              "Page 2: edited the English text");
    Book latest = store.book();

    // The newest two versions: one text change, shown word by word.
    CompareSheet sheet(store, nullptr);
    sheet.show();
    EXPECT_EQ(sheet.to(), store.versions()[0].id);
    EXPECT_EQ(sheet.from(), store.versions()[1].id);
    ASSERT_EQ(sheet.changes().size(), 1u);
    EXPECT_FALSE(sheet.noDifferences()->isVisible());
    auto diffs = sheet.changeList()->findChildren<WordDiffText *>();
    ASSERT_EQ(diffs.size(), 1);
    EXPECT_THAT(looksOf(*diffs[0]), ElementsAre("The seed ", "+sailed ", "-flew ",
                                                "over ⏎ the <b>sea</b>. ", "+It slept. "));

    // From the first version: the style's size as values, the text as words.
    sheet.setFrom(store.versions().back().id);
    std::vector<std::string> rows = rowsOf(sheet);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows.front().substr(0, 10), "Book style");
    EXPECT_THAT(rows.front(), ::testing::HasSubstr(" | − "));
    EXPECT_THAT(rows.front(), ::testing::HasSubstr(" | + "));
    EXPECT_THAT(rows.back(), ::testing::HasSubstr(" | diff: "));

    // Going back: "From" newer than "To" lists the changes the other way.
    sheet.setFrom(store.versions()[0].id);
    sheet.setTo(store.versions()[1].id);
    ASSERT_EQ(sheet.changes().size(), 1u);
    EXPECT_EQ(sheet.changes()[0].before, "The seed sailed over\nthe <b>sea</b>. It slept.");

    // The same version twice.
    sheet.setTo(store.versions()[0].id);
    EXPECT_TRUE(sheet.changes().empty());
    EXPECT_TRUE(sheet.noDifferences()->isVisible());
    EXPECT_EQ(store.book(), latest) << "reading versions changes nothing";
    EXPECT_EQ(store.versions().size(), 4u);
}

// The text sizes per edition read as the sheet's other values do: each
// edition by its name with its size in points, the book's editions first in
// their order; no size at all shows no line.
TEST_F(CompareSheetTest, TextSizesReadAsTheOtherValues) {
    using Sizes = std::vector<std::pair<std::string, double>>;
    struct Case {
        Sizes from;
        Sizes to;
        std::string row;
    };
    const Case cases[] = {
        {{}, {{"fr", 16.5}}, "Text size per edition | + French 16.5 pt"},
        {{{"fr", 16.5}},
         {{"de", 18}, {"fr", 16.5}, {"en", 20}},
         "Text size per edition | − French 16.5 pt | + English 20.0 pt, French 16.5 pt, German "
         "18.0 pt"},
        {{{"fr", 16.5}}, {}, "Text size per edition | − French 16.5 pt"},
    };
    for (const Case &c : cases) {
        for (const Sizes *sizes : {&c.from, &c.to}) {
            Book book = store.book();
            book.sizes = {};
            for (const auto &[lang, size] : *sizes)
                book.sizes.insert_or_assign(lang, size);
            store.commit(book, "Text size per edition");
        }
        CompareSheet sheet(store, nullptr);
        std::vector<std::string> rows = rowsOf(sheet);
        EXPECT_THAT(rows, ElementsAre(c.row));
    }
}

TEST(CompareSheetRow, ValuesBeforeAndAfterInTheirColours) {
    struct Case {
        Change change;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"", std::nullopt, "Book style", "Andika 18", "Andika 20"},
         {"Book style", "− Andika 18", "+ Andika 20"}},
        {{"", std::nullopt, "Text size per edition", "fr 16", "fr 15"},
         {"Text size per edition", "− fr 16", "+ fr 15"}},
        {{"", "p02", "Page 2: text (en)", std::nullopt, "New."}, {"Page 2: text (en)", "+ New."}},
        {{"", "p02", "Page 2: layout", "bottom", std::nullopt}, {"Page 2: layout", "− bottom"}},
        {{"", "p02", "Page order", std::nullopt, std::nullopt}, {"Page order"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> lines;
        std::unique_ptr<QWidget> made(CompareSheet::changeRow(c.change, nullptr));
        for (QLabel *label : made->findChildren<QLabel *>()) {
            lines.push_back(label->text().toStdString());
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            QColor colour = label->palette().color(QPalette::WindowText);
            if (label->text().startsWith(QStringLiteral("− "))) {
                EXPECT_EQ(colour, Icons::red);
            } else if (label->text().startsWith(QStringLiteral("+ "))) {
                EXPECT_EQ(colour, Icons::green);
            }
        }
        EXPECT_EQ(lines, c.lines) << c.change.what;
        EXPECT_TRUE(made->findChildren<WordDiffText *>().isEmpty());
    }
}

TEST(WordDiffText, BreaksAndVeryLongTexts) {
    WordDiffText breaks("One\ntwo", "One\ntwo\nthree", nullptr);
    EXPECT_EQ(breaks.document().toPlainText(), "One ⏎ two ⏎ three ");

    // 600 words each are compared word by word; 700 each are not: the whole
    // old text goes out and the whole new one comes in.
    auto words = [](int count, const std::string &word) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? " " : "") + word;
        return text;
    };
    WordDiffText aligned(words(599, "a") + " b", words(599, "a") + " c", nullptr);
    std::vector<std::string> looks = looksOf(aligned);
    ASSERT_EQ(looks.size(), 3u);
    EXPECT_EQ(looks[1], "+c ");
    EXPECT_EQ(looks[2], "-b ");
    WordDiffText whole(words(699, "a") + " b", words(699, "a") + " c", nullptr);
    EXPECT_THAT(looksOf(whole),
                ElementsAre("-" + words(699, "a") + " b ", "+" + words(699, "a") + " c "));
}

TEST_F(CompareSheetTest, AVersionThatCannotBeReadShowsNoDifferences) {
    store.run({BookStore::command("text", {pageID(2), "text1", "en"}, "Changed.")});
    CompareSheet sheet(store, nullptr);
    ASSERT_FALSE(sheet.changes().empty());
    sheet.setFrom("0000000000000000000000000000000000000000");
    EXPECT_TRUE(sheet.changes().empty());
    EXPECT_EQ(store.lastError(), std::nullopt);
    sheet.setFrom("--output=/tmp/x");
    EXPECT_TRUE(sheet.changes().empty());
}

// The time in hours and minutes, as the history panel writes it, in the
// locale's own order, whatever seconds the locale's short time carries.
TEST(CompareSheetLabel, TimeAloneThenTheMessagesStart) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    Version version{.id = "1",
                    .date = std::chrono::system_clock::from_time_t(1700000000), // 22:13:20 UTC
                    .message = std::string(60, 'm')};
    Version next = version; // a day later at the same minute: only the messages differ
    next.date += std::chrono::hours(24);
    next.message = "Other";
    struct Case {
        QLocale locale;
        const char *time;
    };
    for (const Case &c : {Case{QLocale::c(), "22:13"}, Case{QLocale("en_US"), "10:13 PM"},
                          Case{QLocale("de_DE"), "22:13"}}) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(CompareSheet::label(version).toStdString(),
                  c.time + (" · " + std::string(50, 'm')))
            << c.locale.name().toStdString();
        EXPECT_EQ(CompareSheet::label(next).toStdString(), c.time + std::string(" · Other"));
    }
    QLocale::setDefault(QLocale::system());
}

} // namespace
} // namespace plumet
