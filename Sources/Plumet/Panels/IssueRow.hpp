#pragma once

#include "Check/Issue.hpp"

#include <QWidget>

#include <string>
#include <string_view>

class QPushButton;

namespace plumet {

class BookStore;
struct Book;

// One finding of a check: its sign, where it is, the rule that found it, the
// message and, for the fixes the application can carry out, a button that
// carries it out. A click on the row (or Return or Space on it) selects the
// issue's page. The page inspector and the check panel list issues with it.
class IssueRow : public QWidget {
    Q_OBJECT

  public:
    IssueRow(BookStore &store, Issue issue, QWidget *parent = nullptr);

    const Issue &issue() const { return issue_; }
    // The fix button and "Keep Separate", when the row has them.
    QPushButton *fixButton() const { return fixButton_; }
    QPushButton *keepSeparateButton() const { return keepSeparate_; }

    // Where the issue is, for the author: "Page 3 · French" for a page of
    // the book in an edition, "Page 3", "French", or nothing.
    static std::string placeOf(const Issue &issue, const Book &book);
    // Whether a fix gets a button: those starting "split", "fit ", "ai ",
    // "insert-page" or "spread ".
    static bool hasButton(std::string_view fix);
    // The button's title for a fix.
    static std::string fixTitle(std::string_view fix);
    // Carries out the fix of an issue, for the edition the issue belongs to:
    // "ai shorten" asks the AI, "ai picture" has ChatGPT edit the picture,
    // anything else runs as one command line.
    static void runFix(BookStore &store, const Issue &issue, const std::string &fix);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    BookStore &store_;
    Issue issue_;
    QPushButton *fixButton_ = nullptr;
    QPushButton *keepSeparate_ = nullptr;
};

} // namespace plumet
