#include "Desktop/TypedWords.hpp"

#include "Desktop/Dialogs.hpp"

#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

namespace plumet {

// The questions about typed words up now, waiting for the author.
static int questionsUp = 0;

// A request to quit that came while one was up, to be made again.
static QPointer<QObject> quitContext;
static std::function<void()> quitAfter;

bool TypedWords::beingAsked() { return questionsUp > 0; }

void TypedWords::quitAfterAnswer(QObject *context, std::function<void()> quit) {
    quitContext = context;
    quitAfter = std::move(quit);
}

static Dialogs::SaveChoice ask(const QString &question, QWidget *over) {
    QScopedValueRollback<int> up(questionsUp, questionsUp + 1);
    return Desktop::service<Dialogs>().askToSave(question, over);
}

static bool answer(TypedWords &view, Dialogs::SaveChoice choice) {
    switch (choice) {
    case Dialogs::SaveChoice::save:
        return view.saveTypedWords();
    case Dialogs::SaveChoice::dontSave:
        return true;
    case Dialogs::SaveChoice::cancel:
        return false;
    }
    return false;
}

bool TypedWords::mayGo(TypedWords &view, QWidget *over) {
    std::optional<QString> question = view.typedWordsQuestion();
    if (!question)
        return true;
    bool go = answer(view, ask(*question, over));
    // A quit asked for meanwhile follows the author's answer, once the view
    // that asked has gone its way.
    std::function<void()> quit = std::exchange(quitAfter, {});
    QPointer<QObject> context = std::exchange(quitContext, nullptr);
    if (go && quit && context)
        QTimer::singleShot(0, context.data(), std::move(quit));
    return go;
}

// A sheet closed on the way (a Quit closes it before its window) asked for
// itself: it goes once the event loop is back, with the words the author let
// go. Asking again would put the same question twice.
static bool isAnsweredFor(const QWidget *widget, const QWidget *root) {
    const QWidget *window = widget->window();
    return window != root->window() && !window->isVisible();
}

bool TypedWords::mayAllGo(QWidget *root) {
    // A save remakes views (a new revision of the book): one found here may
    // be gone by the time its turn comes.
    std::vector<QPointer<QWidget>> found{root};
    for (QWidget *child : root->findChildren<QWidget *>())
        found.emplace_back(child);
    for (const QPointer<QWidget> &widget : found) {
        auto *view = dynamic_cast<TypedWords *>(widget.data());
        if (!view || isAnsweredFor(widget, root))
            continue;
        if (!mayGo(*view, widget))
            return false;
    }
    return true;
}

} // namespace plumet
