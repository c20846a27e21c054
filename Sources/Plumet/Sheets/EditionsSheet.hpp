#pragma once

#include "Sheets/SheetFrame.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

namespace plumet {

class BookStore;

// New language editions in one step: the common languages the book does not
// have yet as boxes to tick, the AI that translates, and the button that
// hands the ticked languages to the store, which makes them one after
// another. The sheet closes as soon as the work starts.
class EditionsSheet : public SheetFrame {
    Q_OBJECT

  public:
    EditionsSheet(BookStore &store, QWidget *parent);

    // The ticked languages.
    const std::set<std::string> &picked() const { return picked_; }
    void setPicked(const std::string &code, bool on);
    // The languages offered, in the common list's order: neither editions
    // of the book nor being made right now.
    std::vector<std::string> offered() const;

    // Makes the ticked languages, in the common list's order, and closes.
    void make();

    // The parts, for the tests.
    QLabel *editionsNow() const { return editionsNow_; }
    QCheckBox *box(const std::string &code) const;
    QLabel *printerMark(const std::string &code) const;
    QComboBox *providerPicker() const { return provider_; }
    QPushButton *makeButton() const { return make_; }

    static constexpr QSize sheetSize{640, 470};

  private:
    // The grid and the line of editions follow the store's book.
    void showLanguages();
    void showCount();

    BookStore &store_;
    std::set<std::string> picked_;

    QLabel *editionsNow_ = nullptr;
    QWidget *grid_ = nullptr;
    QGridLayout *cells_ = nullptr;
    std::map<std::string, QCheckBox *> boxes_;
    std::map<std::string, QLabel *> marks_;
    QComboBox *provider_ = nullptr;
    QPushButton *make_ = nullptr;
};

} // namespace plumet
