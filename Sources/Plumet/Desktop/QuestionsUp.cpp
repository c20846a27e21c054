#include "Desktop/QuestionsUp.hpp"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace plumet {

namespace {

// Whether the modal window `modal` holds `window` (null: nothing but a window
// modal to the whole application is counted).
bool holds(const QWidget *modal, const QWidget *window) {
    if (!modal->isVisible() || !modal->isModal() || modal == window)
        return false;
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    if (!window)
        return false;
    // Modal to its own window: it holds that window, and the windows that
    // one stands over.
    for (const QWidget *over = modal->parentWidget(); over; over = over->parentWidget()) {
        if (over->window() == window)
            return true;
    }
    return false;
}

// Watches the question until it is hidden or gone, then calls back once.
class QuestionWatch final : public QObject {
  public:
    QuestionWatch(QWidget *question, QObject *context, std::function<void()> then)
        : QObject(context), then_(std::move(then)) {
        question->installEventFilter(this);
        connect(question, &QObject::destroyed, this, &QuestionWatch::answered);
    }

    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Hide)
            answered();
        return false;
    }

  private:
    // After the event loop has taken the question's going in: a modal loop
    // that ends with it is over by then.
    void answered() {
        if (done_)
            return;
        done_ = true;
        QTimer::singleShot(0, parent(), std::move(then_));
        deleteLater();
    }

    std::function<void()> then_;
    bool done_ = false;
};

} // namespace

QWidget *Desktop::questionHolding(const QWidget *window) {
    const QWidget *own = window ? window->window() : nullptr;
    for (QWidget *candidate : QApplication::topLevelWidgets()) {
        if (holds(candidate, own))
            return candidate;
    }
    return nullptr;
}

void Desktop::afterQuestion(QWidget *question, QObject *context, std::function<void()> then) {
    new QuestionWatch(question, context, std::move(then));
}

} // namespace plumet
