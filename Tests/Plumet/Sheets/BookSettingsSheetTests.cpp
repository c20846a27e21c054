// The book settings sheet over a real book: the values loaded, edited and
// applied as one version, the steppers' bounds and steps, values from a
// book written elsewhere kept as they are, fonts and colours.
#include "Sheets/BookSettingsSheet.hpp"

#include "Plumet/Sheets/SheetsTesting.hpp"
#include "Sheets/Stepper.hpp"

#include "Analysis/ColorMath.hpp"
#include "Storage/BookIO.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace plumet {
namespace {

using testing::waitUntil;

class BookSettingsSheetTest : public testing::SheetTest {
  protected:
    // Writes the book with a style of its own, as another program may.
    void writeStyle(const std::function<void(Book &)> &change) {
        // Changes a copy of the store's book and saves it straight to the folder, bypassing
        // store.commit. Reloading the session and then refreshing the store makes a sheet built
        // afterwards read the written values.
        Book book = store.book();
        change(book);
        BookIO::save(book, example.root());
        store.session().reload();
        store.refresh();
    }
};

TEST_F(BookSettingsSheetTest, AppliesTitlePageSizeAndTypeStyleAsOneVersion) {
    // This copy is kept so headingScale can be compared after the apply.
    Book book = store.book();
    // A size fitted for French is committed first. The apply later must clear it, as checked by
    // applied.sizes.empty().
    book.sizes.insert_or_assign("fr", 15.5);
    store.commit(book, "Fitted French");
    // With French chosen, the title field edits the French title.
    store.setLang("fr");

    BookSettingsSheet sheet(store, nullptr);
    sheet.show();
    // French has no title of its own: the field shows the main one.
    EXPECT_EQ(sheet.titleName()->text(), "Title (French)");
    EXPECT_EQ(sheet.titleField()->text(), "A Tiny Seed");
    EXPECT_EQ(sheet.trimPicker()->currentText(), "8.5 × 8.5 in (square)");
    EXPECT_EQ(sheet.trimPicker()->count(), 6);
    EXPECT_EQ(sheet.trimPicker()->itemText(5), "A4 8.27 × 11.69 in (portrait)");
    EXPECT_EQ(sheet.fontPicker()->currentText(), "Andika");
    EXPECT_EQ(sheet.fontNote()->text(),
              "Made for children learning to read: clear, simple letters.");
    EXPECT_EQ(sheet.sizeStepper()->label()->text(), "Text size: 18 pt, on every page");
    EXPECT_EQ(sheet.minSizeStepper()->label()->text(), "Smallest size for other languages: 14 pt");
    EXPECT_EQ(sheet.lineHeightStepper()->label()->text(), "Line spacing: 1.32");
    EXPECT_EQ(sheet.alignment()->checkedButton()->text(), "Centred");

    sheet.titleField()->setText("Une petite graine");
    // QLineEdit::setText does not emit textEdited, and setCurrentIndex does not emit activated.
    // The signals are emitted by hand so the sheet reacts as if the author had made these changes.
    emit sheet.titleField()->textEdited("Une petite graine");
    sheet.trimPicker()->setCurrentIndex(5);
    emit sheet.trimPicker()->activated(5);
    sheet.fontPicker()->setCurrentIndex(3);
    emit sheet.fontPicker()->activated(3);
    EXPECT_EQ(sheet.fontNote()->text(), "Playful handwriting (one weight).");
    // One step up takes 18 to 18.5. The smallest size goes from 14 down to 13.5, and line spacing
    // goes from 1.32 down to 1.27 in steps of 0.05.
    sheet.sizeStepper()->upButton()->click();
    EXPECT_EQ(sheet.sizeStepper()->label()->text(), "Text size: 18.5 pt, on every page");
    sheet.minSizeStepper()->downButton()->click();
    sheet.alignment()->button(int(Align::left))->click();
    sheet.lineHeightStepper()->downButton()->click();
    sheet.pickTextColour(QColor(0x11, 0x22, 0x33));
    // Counted before the apply, to show that every change above makes exactly one version.
    std::size_t versions = store.versions().size();
    click(sheet.applyButton());

    EXPECT_EQ(store.versions().size(), versions + 1);
    // The message is built from the font and the text size.
    EXPECT_EQ(messages().front(), "Book style: Pangolin 18.5 pt");
    const Book &applied = store.book();
    EXPECT_EQ(*applied.title.get("fr"), "Une petite graine");
    EXPECT_EQ(*applied.title.get("en"), "A Tiny Seed");
    EXPECT_EQ(applied.trim.id, "a4");
    EXPECT_EQ(applied.style.font, "Pangolin");
    EXPECT_EQ(applied.style.size, 18.5);
    EXPECT_EQ(applied.style.minSize, 13.5);
    EXPECT_EQ(applied.style.align, Align::left);
    EXPECT_DOUBLE_EQ(applied.style.lineHeight, 1.27);
    EXPECT_EQ(applied.style.color, "#112233");
    EXPECT_EQ(applied.style.headingScale, book.style.headingScale) << "not edited here";
    EXPECT_TRUE(applied.sizes.empty()) << "no edition keeps a size fitted before";
    EXPECT_EQ(BookIO::load(example.root()), applied);
    EXPECT_EQ(sheet.fontPicker()->currentText(), "Pangolin") << "the sheet stays as applied";

    // The same again changes nothing and makes no version.
    click(sheet.applyButton());
    EXPECT_EQ(store.versions().size(), versions + 1);
}

TEST_F(BookSettingsSheetTest, SteppersMoveInTheirStepsBetweenTheirBounds) {
    struct Case {
        const char *name;
        std::function<Stepper *(BookSettingsSheet &)> stepper;
        double least, most;
        const char *leastLabel, *mostLabel;
        double oneUp;
        const char *oneUpLabel;
    };
    // Each stepper's bounds and first step: text size 12 to 32 in 0.5 steps from 18, smallest size
    // 10 to 24 from 14, and line spacing 1.0 to 2.0 in 0.05 steps from 1.32.
    const Case cases[] = {
        {"text size", &BookSettingsSheet::sizeStepper, 12, 32, "Text size: 12 pt, on every page",
         "Text size: 32 pt, on every page", 18.5, "Text size: 18.5 pt, on every page"},
        {"smallest size", &BookSettingsSheet::minSizeStepper, 10, 24,
         "Smallest size for other languages: 10 pt", "Smallest size for other languages: 24 pt",
         14.5, "Smallest size for other languages: 14.5 pt"},
        {"line spacing", &BookSettingsSheet::lineHeightStepper, 1.0, 2.0, "Line spacing: 1.00",
         "Line spacing: 2.00", 1.37, "Line spacing: 1.37"},
    };
    for (const Case &c : cases) {
        BookSettingsSheet sheet(store, nullptr);
        Stepper *stepper = c.stepper(sheet);
        stepper->upButton()->click();
        EXPECT_DOUBLE_EQ(stepper->value(), c.oneUp) << c.name;
        EXPECT_EQ(stepper->label()->text().toStdString(), c.oneUpLabel);
        // A hundred steps is more than any of these ranges holds. Text size needs 27 steps from
        // 18.5 to 32, for example. So the value must stop at the bound, and the button toward it
        // must be disabled.
        for (int i = 0; i < 100; ++i)
            stepper->stepUp();
        EXPECT_EQ(stepper->value(), c.most) << c.name;
        EXPECT_EQ(stepper->label()->text().toStdString(), c.mostLabel);
        EXPECT_FALSE(stepper->upButton()->isEnabled());
        for (int i = 0; i < 100; ++i)
            stepper->stepDown();
        EXPECT_EQ(stepper->value(), c.least) << c.name;
        EXPECT_EQ(stepper->label()->text().toStdString(), c.leastLabel);
        EXPECT_FALSE(stepper->downButton()->isEnabled());
        EXPECT_TRUE(stepper->upButton()->isEnabled());
    }

    // The smallest size may go above the text size; both are applied.
    BookSettingsSheet sheet(store, nullptr);
    // Twelve half-point steps take the size from 18 down to 12, and eight steps take the smallest
    // size from 14 up to 18. The smallest size is now above the text size, and both are applied
    // unchanged.
    for (int i = 0; i < 12; ++i)
        sheet.sizeStepper()->stepDown();
    for (int i = 0; i < 8; ++i)
        sheet.minSizeStepper()->stepUp();
    sheet.apply();
    EXPECT_EQ(store.book().style.size, 12);
    EXPECT_EQ(store.book().style.minSize, 18);
    EXPECT_EQ(messages().front(), "Book style: Andika 12 pt");
}

// A book written elsewhere may hold values the steppers never reach: they
// are shown and applied as they stand, never clamped behind the author's
// back; the first step brings one to its nearer bound.
TEST_F(BookSettingsSheetTest, ValuesOutsideTheStepsAreKeptUntilTheAuthorSteps) {
    // Every value written here lies outside the steppers' bounds or the picker's families, and
    // "mauve" is not a hex colour.
    writeStyle([](Book &book) {
        book.style.size = 40;
        book.style.minSize = 8;
        book.style.lineHeight = 2.5;
        book.style.font = "Comic Sans";
        book.style.color = "mauve";
    });
    BookSettingsSheet sheet(store, nullptr);
    EXPECT_EQ(sheet.sizeStepper()->label()->text(), "Text size: 40 pt, on every page");
    EXPECT_EQ(sheet.lineHeightStepper()->label()->text(), "Line spacing: 2.50");
    // 40 is above the upper bound of 32, so the up button is disabled.
    EXPECT_FALSE(sheet.sizeStepper()->upButton()->isEnabled());
    EXPECT_EQ(sheet.fontPicker()->currentIndex(), -1) << "no family of that name";
    EXPECT_TRUE(sheet.fontNote()->isHidden());
    // A colour that cannot be read as hex is shown as ColorMath::fallback.
    RGBColor fallback = ColorMath::fallback;
    EXPECT_EQ(sheet.textColour(), QColor::fromRgbF(fallback.r, fallback.g, fallback.b));

    // A title edit gives the apply something to commit, and the style values must pass through it
    // unclamped.
    sheet.titleField()->setText("Another title");
    emit sheet.titleField()->textEdited("Another title");
    sheet.apply();
    const BookStyle &kept = store.book().style;
    EXPECT_EQ(kept.size, 40);
    EXPECT_EQ(kept.minSize, 8);
    EXPECT_EQ(kept.lineHeight, 2.5);
    EXPECT_EQ(kept.font, "Comic Sans");
    EXPECT_EQ(kept.color, "mauve");
    EXPECT_EQ(messages().front(), "Book style: Comic Sans 40 pt");

    // The first step moves each value to its nearer bound: 40 down to 32, and 8 up to 10.
    sheet.sizeStepper()->stepDown();
    sheet.minSizeStepper()->stepUp();
    EXPECT_EQ(sheet.sizeStepper()->value(), 32);
    EXPECT_EQ(sheet.minSizeStepper()->value(), 10);
}

TEST_F(BookSettingsSheetTest, FontNotesAndColours) {
    writeStyle([](Book &book) { book.style.font = "andika"; });
    BookSettingsSheet sheet(store, nullptr);
    // The note finds the family whatever the letter case; the picker does not.
    EXPECT_EQ(sheet.fontPicker()->currentIndex(), -1);
    EXPECT_EQ(sheet.fontNote()->text(),
              "Made for children learning to read: clear, simple letters.");

    struct Case {
        QColor colour;
        const char *hex;
    };
    // Converting to hex drops the alpha, and HSV and CMYK colours become RGB. 0.5 × 255 = 127.5,
    // which rounds to 0x80. An invalid QColor becomes #000000 but is never picked.
    const Case cases[] = {
        {QColor(255, 0, 0, 128), "#FF0000"}, // the opacity is not kept
        {QColor::fromHsv(120, 255, 255), "#00FF00"},
        {QColor::fromCmykF(0, 0, 0, 1), "#000000"},
        {QColor::fromRgbF(0.5f, 0.5f, 0.5f), "#808080"},
        {QColor(), "#000000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(BookSettingsSheet::hex(c.colour), c.hex) << c.hex;
        if (!c.colour.isValid())
            continue;
        // Picking a colour writes the hex into the style, and reading it back through textColour
        // must give the same hex.
        sheet.pickTextColour(c.colour);
        EXPECT_EQ(sheet.style().color, c.hex);
        EXPECT_EQ(BookSettingsSheet::hex(sheet.textColour()), c.hex) << "read back";
    }
}

TEST_F(BookSettingsSheetTest, NothingChangedMakesNoVersion) {
    std::size_t versions = store.versions().size();
    BookSettingsSheet sheet(store, nullptr);
    // Applying with nothing changed makes no version.
    click(sheet.applyButton());
    EXPECT_EQ(store.versions().size(), versions);
    // Every label uses plain text, so book text that contains markup shows as typed.
    for (QLabel *label : sheet.findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

} // namespace
} // namespace plumet
