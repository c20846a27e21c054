#pragma once

#include "Check/Issue.hpp"

#include <QWidget>

#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace plumet {

class BookStore;
class Disclosure;
class IssueRow;
struct Book;

// The "check" panel: what the last check found, counted (errors to fix,
// warnings to look at), the issues of the shown edition (or of every
// edition) with their fixes, most serious first and by page, a one-click
// repair of the shown edition's layout when texts do not fit, and the rules
// the check applies. A check that could not run is said to have failed,
// with its reason, in place of the counts and the list.
class CheckPanel : public QWidget {
    Q_OBJECT

  public:
    explicit CheckPanel(BookStore &store, QWidget *parent = nullptr);

    // The issues the list shows: every edition's or only those of `lang`
    // and of none, errors first, then warnings, then infos; within a level
    // by page number (issues without one first), else in the report's order.
    static std::vector<Issue> shownIssues(const std::vector<Issue> &issues, const Book &book,
                                          const std::string &lang, bool allEditions);
    // Whether the shown edition has an error that "Fix Layout" repairs.
    static bool needsLayoutFix(const std::vector<Issue> &issues, const std::string &lang);

    QLabel *counts() const { return counts_; }
    QCheckBox *allEditions() const { return allEditions_; }
    QWidget *banner() const { return banner_; }
    QPushButton *fixLayoutButton() const { return fixLayout_; }
    // The rows made so far: a long list grows while the event loop turns.
    std::vector<IssueRow *> rows() const;
    QWidget *checkingState() const { return checking_; }
    QWidget *allGoodState() const { return allGood_; }
    // Shown in the list's place when the last check could not run, with why.
    QWidget *failedState() const { return failed_; }
    QLabel *failedText() const { return failedText_; }
    Disclosure *catalogue() const { return catalogue_; }

  private:
    // The parts of the panel, top to bottom.
    QHBoxLayout *makeCounts();
    QWidget *makeBanner();
    QScrollArea *makeList();
    QWidget *makeCheckingState();
    QWidget *makeAllGoodState();
    QWidget *makeFailedState();
    Disclosure *makeCatalogue();

    void follow();
    void fixLayout();
    void addRows(int listing);

    BookStore &store_;
    QLabel *counts_ = nullptr;
    QCheckBox *allEditions_ = nullptr;
    QWidget *banner_ = nullptr;
    QPushButton *fixLayout_ = nullptr;
    QScrollArea *list_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
    QWidget *checking_ = nullptr;
    QWidget *allGood_ = nullptr;
    QWidget *failed_ = nullptr;
    QLabel *failedText_ = nullptr;
    Disclosure *catalogue_ = nullptr;
    std::vector<Issue> shown_;
    int listing_ = 0; // which list the rows being added belong to
};

} // namespace plumet
