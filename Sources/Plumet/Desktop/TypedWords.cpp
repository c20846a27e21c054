#include "Desktop/TypedWords.hpp"

#include "Desktop/Dialogs.hpp"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace plumet {

bool TypedWords::mayGo(TypedWords &view, QWidget *over) {
    std::optional<QString> question = view.typedWordsQuestion();
    if (!question)
        return true;
    switch (Desktop::service<Dialogs>().askToSave(*question, over)) {
    case Dialogs::SaveChoice::save:
        return view.saveTypedWords();
    case Dialogs::SaveChoice::dontSave:
        return true;
    case Dialogs::SaveChoice::cancel:
        return false;
    }
    return false;
}

bool TypedWords::mayAllGo(QWidget *root) {
    // A save remakes views (a new revision of the book): one found here may
    // be gone by the time its turn comes.
    std::vector<QPointer<QWidget>> found{root};
    for (QWidget *child : root->findChildren<QWidget *>())
        found.emplace_back(child);
    for (const QPointer<QWidget> &widget : found) {
        auto *view = dynamic_cast<TypedWords *>(widget.data());
        if (view && !mayGo(*view, widget))
            return false;
    }
    return true;
}

} // namespace plumet
