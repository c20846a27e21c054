#pragma once

#include "Desktop/TypedWords.hpp"
#include "Sheets/SheetFrame.hpp"

#include "Model/BookStyle.hpp"

#include <QColor>

#include <optional>
#include <string>

class QButtonGroup;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace plumet {

class BookStore;
struct Book;
class Stepper;

// The book-wide settings: the shown edition's title, the page size and the
// type style. The sheet edits its own copies; "Apply to the Whole Book"
// puts the values the author changed into the book as it is now, as one
// version: a value left as the sheet found it is not written, so that a
// change made meanwhile elsewhere (twik in a terminal) is kept. While the
// sheet is open, the values the author has not changed follow the book.
// Closed with a title typed and not applied, it asks first; "Save" there
// applies the sheet as its own button does.
class BookSettingsSheet : public SheetFrame, public TypedWords {
    Q_OBJECT

  public:
    BookSettingsSheet(BookStore &store, QWidget *parent);

    // The sheet's copies.
    const BookStyle &style() const { return style_; }
    const std::string &trim() const { return trim_; }
    const std::string &title() const { return title_; }

    // The text colour as the picker shows it, and a colour picked: stored as
    // its sRGB "#RRGGBB", without its opacity.
    QColor textColour() const;
    void pickTextColour(const QColor &colour);
    // "#" and the colour's red, green and blue in sRGB, two upper-case
    // hexadecimal digits each; black for a colour that cannot be converted.
    static std::string hex(const QColor &colour);

    // Writes the values the author changed into the store's book as one
    // version "Book style: <font> <size> pt"; the per-edition text sizes are
    // emptied. False when the commit failed (the store tells why).
    bool apply();

    std::optional<QString> typedWordsQuestion() const override;
    bool saveTypedWords() override { return apply(); }

    // The parts, for the tests.
    QLineEdit *titleField() const { return titleField_; }
    QLabel *titleName() const { return titleName_; }
    QComboBox *trimPicker() const { return trimPicker_; }
    QComboBox *fontPicker() const { return fontPicker_; }
    QLabel *fontNote() const { return fontNote_; }
    Stepper *sizeStepper() const { return size_; }
    Stepper *minSizeStepper() const { return minSize_; }
    Stepper *lineHeightStepper() const { return lineHeight_; }
    QButtonGroup *alignment() const { return alignment_; }
    QPushButton *colourButton() const { return colour_; }
    QPushButton *applyButton() const { return apply_; }

    static constexpr QSize sheetSize{560, 560};

  private:
    // The rows of the form, top to bottom.
    void addTitle(QFormLayout *form, QWidget *content);
    void addPageSize(QFormLayout *form, QWidget *content);
    void addFont(QFormLayout *form, QWidget *content);
    void addTextSizes(QFormLayout *form, QWidget *content);
    void addAlignment(QFormLayout *form, QWidget *content);
    void addLineSpacing(QFormLayout *form, QWidget *content);
    void addColour(QFormLayout *form, QWidget *content);

    // What the sheet edits, as a book has it.
    struct Values {
        BookStyle style;
        std::string trim;
        std::string title;
    };
    Values valuesOf(const Book &book) const;
    void followBook();
    void showValues();
    void showFontNote();
    void showColour();
    void chooseColour();

    BookStore &store_;
    BookStyle style_;
    std::string trim_;
    std::string title_;
    // The values as the store's book last had them: what the author changed
    // is what differs from them.
    Values started_;

    QLineEdit *titleField_ = nullptr;
    QLabel *titleName_ = nullptr;
    QComboBox *trimPicker_ = nullptr;
    QComboBox *fontPicker_ = nullptr;
    QLabel *fontNote_ = nullptr;
    Stepper *size_ = nullptr;
    Stepper *minSize_ = nullptr;
    Stepper *lineHeight_ = nullptr;
    QButtonGroup *alignment_ = nullptr;
    QPushButton *colour_ = nullptr;
    QPushButton *apply_ = nullptr;
};

} // namespace plumet
