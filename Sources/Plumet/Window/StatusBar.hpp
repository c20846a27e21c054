#pragma once

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QProgressBar;

namespace plumet {

class BookStore;

// The line under the canvas: on the left what the window is doing (the
// store's busy line, or the check running) or else how the last check came
// out, which opens the check panel when clicked; on the right the shown
// edition's type style and where the selected page stands in the book.
class StatusBar : public QWidget {
    Q_OBJECT

  public:
    explicit StatusBar(BookStore &store, QWidget *parent = nullptr);

    // What the left of the bar shows: a turning indicator beside the store's
    // busy line or "Checking every page…", else, under the red triangle,
    // why the last check could not run, else the last check's counts under
    // the red triangle (something to fix) or the green check.
    enum class Mark { progress, somethingToFix, nothingToFix };
    struct Activity {
        QString text;
        Mark mark = Mark::progress;

        bool operator==(const Activity &) const = default;
    };
    static Activity activity(const std::optional<std::string> &busy, bool checking,
                             const std::optional<std::string> &checkError, int errors,
                             int warnings);

    // What the bar shows now.
    const Activity &activity() const { return activity_; }
    void showActivity(Activity activity);
    QLabel *summaryLabel() const { return summary_; }
    QString styleText() const;
    QString pageText() const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void follow();
    void elide();

    BookStore &store_;
    QProgressBar *progress_ = nullptr;
    QLabel *mark_ = nullptr;
    QLabel *summary_ = nullptr;
    QLabel *style_ = nullptr;
    QLabel *page_ = nullptr;
    Activity activity_;
};

} // namespace plumet
