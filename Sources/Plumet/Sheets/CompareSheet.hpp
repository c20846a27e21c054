#pragma once

#include "Sheets/SheetFrame.hpp"

#include "History/Change.hpp"
#include "History/Version.hpp"

#include <QString>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace plumet {

class BookStore;

// What changed in the book between two versions of its history: a "From"
// and a "To" version, and the changes between the two books they hold,
// with a word diff for changed texts. It reads the history only.
class CompareSheet : public SheetFrame {
    Q_OBJECT

  public:
    CompareSheet(BookStore &store, QWidget *parent);

    // The versions chosen, by id; empty when the history has none.
    const std::string &from() const { return from_; }
    const std::string &to() const { return to_; }
    void setFrom(const std::string &versionID);
    void setTo(const std::string &versionID);

    const std::vector<Change> &changes() const { return changes_; }

    // A version as the pickers show it: its time alone, in the locale's
    // short form, " · " and the first 50 characters of its message.
    static QString label(const Version &version);
    // The row of one change: what changed in bold, then the word diff of a
    // changed text, or the value before in red ("− ") and after in green
    // ("+ ").
    static QWidget *changeRow(const Change &change, QWidget *parent);

    // The parts, for the tests.
    QComboBox *fromPicker() const { return fromPicker_; }
    QComboBox *toPicker() const { return toPicker_; }
    QWidget *changeList() const { return list_; }
    QLabel *noDifferences() const { return none_; }

    static constexpr QSize sheetSize{720, 600};

  private:
    // Reads both versions anew and lists the changes from one to the other;
    // a version that cannot be read gives no changes.
    void compute();
    void showChanges();
    // The pickers offer the store's versions, keeping the chosen ones.
    void fillPickers();

    BookStore &store_;
    std::string from_;
    std::string to_;
    std::vector<Change> changes_;

    QComboBox *fromPicker_ = nullptr;
    QComboBox *toPicker_ = nullptr;
    QWidget *list_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QLabel *none_ = nullptr;
};

} // namespace plumet
