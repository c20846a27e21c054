#pragma once

#include "History/Version.hpp"

#include <QWidget>

#include <chrono>
#include <optional>
#include <string>

class QLabel;
class QListWidget;
class QLocale;
class QPushButton;

namespace plumet {

class BookStore;

// The "history" panel: the book's versions, newest first, the kind of
// history the book keeps, the comparison of versions, and going back to an
// earlier version, which becomes a new version (nothing is lost).
class HistoryPanel : public QWidget {
    Q_OBJECT

  public:
    explicit HistoryPanel(BookStore &store, QWidget *parent = nullptr);

    // A version's date for the author: the short month name, the day, the
    // year and the time in hours and minutes, in the locale's order.
    static QString dateText(std::chrono::system_clock::time_point date, const QLocale &locale);

    // The version chosen in the list, if any.
    const std::optional<std::string> &selected() const { return selected_; }
    void select(std::optional<std::string> versionID);
    // Brings the book back to the version, as "Go Back to This Version".
    void goBackTo(const Version &version);

    QLabel *kind() const { return kind_; }
    // The note that the history's damaged log was set aside; null when it was not.
    QLabel *damagedLogNote() const { return damagedLog_; }
    // The note that a change's note no writer of the book left was set
    // aside unused; null when none was.
    QLabel *setAsideNote() const { return setAsideNote_; }
    // Why the history could not be read, shown in place of the list while
    // the store says so; hidden otherwise.
    QLabel *historyError() const { return historyError_; }
    QPushButton *compareButton() const { return compare_; }
    QListWidget *list() const { return list_; }
    QWidget *goBackBar() const { return bar_; }
    QLabel *goBackQuestion() const { return question_; }
    QPushButton *goBackButton() const { return goBack_; }

  private:
    void follow();
    void showBar();
    void showMenu(const QPoint &at);
    const Version *version(const std::string &id) const;

    BookStore &store_;
    std::optional<std::string> selected_;
    bool listing_ = false;

    QLabel *kind_ = nullptr;
    QLabel *damagedLog_ = nullptr;
    QLabel *setAsideNote_ = nullptr;
    QLabel *historyError_ = nullptr;
    QPushButton *compare_ = nullptr;
    QListWidget *list_ = nullptr;
    QWidget *bar_ = nullptr;
    QLabel *question_ = nullptr;
    QPushButton *goBack_ = nullptr;
};

} // namespace plumet
