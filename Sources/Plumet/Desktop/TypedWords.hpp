#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace plumet {

// A view holding words the author typed that only its own button saves (a
// picture description, the characters sheet's copies). Before such a view
// goes with its words, the author is asked, as a desktop application asks:
// Save, Don't Save or Cancel.
class TypedWords {
  public:
    virtual ~TypedWords() = default;

    // The question for the author; none when nothing typed would be lost.
    virtual std::optional<QString> typedWordsQuestion() const = 0;
    // Saves what was typed. False when nothing was saved (the failure is
    // told as every failure is).
    virtual bool saveTypedWords() = 0;

    // Asks about the words a view holds, over `over`'s window. True when the
    // view may go: it holds none, they were saved, or the author let them go;
    // false when it stays: the author cancelled, or the save failed.
    static bool mayGo(TypedWords &view, QWidget *over);
    // The same for `root` and every view inside it, one after the other;
    // false at the first that stays.
    static bool mayAllGo(QWidget *root);

    // Whether a question about typed words is up now. A further request to
    // quit leaves it standing: the words go only by the author's answer.
    static bool beingAsked();
    // A request to quit that came while a question about typed words is up
    // that no quit asked (a sheet's Done, another page chosen): it is made
    // again, calling `quit` on `context`, once the author has answered and
    // the words went, saved or let go. After Cancel, or a save that failed,
    // the words stay, and so does the application: Cancel ends a Quit too.
    static void quitAfterAnswer(QObject *context, std::function<void()> quit);
};

} // namespace plumet
