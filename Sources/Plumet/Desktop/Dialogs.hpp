#pragma once

#include "Desktop/DesktopService.hpp"

#include <QString>

class QWidget;

namespace plumet {
class Question;
}

#include <filesystem>
#include <functional>
#include <optional>

namespace plumet {

// The open and save panels and the modal alerts of the application. Each
// panel answers the chosen path, or none when the author cancels; each is
// modal and returns when the author has answered.
class Dialogs {
  public:
    // The author's answer to a question about words typed and not saved.
    enum class SaveChoice { save, dontSave, cancel };
    // The answer to a question that offers a loss: keep what would be lost,
    // go on at that loss, or none needed, nothing being left to lose.
    enum class Confirmation { keep, proceed, moot };

    virtual ~Dialogs() = default;

    // An open panel that chooses a folder: a ".twik" or ".plumet" book, or
    // any folder (which opens when it holds book.yaml).
    virtual std::optional<std::filesystem::path> chooseBookFolder() = 0;
    // An open panel that chooses one PDF file.
    virtual std::optional<std::filesystem::path> choosePDF(const QString &title) = 0;
    // An open panel that chooses one picture file (the kinds a page takes).
    virtual std::optional<std::filesystem::path> choosePicture() = 0;
    // An open panel that chooses a folder (files cannot be chosen), where
    // folders may be made; its confirming button reads `prompt`. It starts in
    // `start`, else where the system's panel starts by itself.
    virtual std::optional<std::filesystem::path>
    chooseFolder(const QString &title, const QString &prompt,
                 const std::optional<std::filesystem::path> &start) = 0;
    // A save panel for one PDF file, starting in `folder` with the name
    // field holding `proposedName`.
    virtual std::optional<std::filesystem::path> savePDF(const QString &title,
                                                         const std::filesystem::path &folder,
                                                         const QString &proposedName) = 0;
    // Why a path typed in a new-book panel cannot be the new book, as the
    // message to show; none when it can.
    using NewBookRefusal = std::function<std::optional<QString>(const std::filesystem::path &)>;
    // A save panel for a new book folder, starting in `folder` and proposing
    // `proposedName`. The path as the author typed it; the caller adds the
    // book extension. A path `refusal` turns away is never the answer: the
    // panel shows why and stays open for another name.
    virtual std::optional<std::filesystem::path> chooseNewBook(const QString &title,
                                                               const std::filesystem::path &folder,
                                                               const QString &proposedName,
                                                               const NewBookRefusal &refusal) = 0;
    // A modal alert with the message and one OK button (an `Alert`), over
    // the window the author works in, else centred on the screen.
    virtual void alert(const QString &message) = 0;
    // A modal alert with the question's message and two buttons: `keep`,
    // the default (also Escape), which keeps what would be lost, and
    // `proceed`, which goes on at that loss. The message follows the question
    // while it is up; once the question has nothing left to ask, it goes by
    // itself, answered `moot` (so it does when it has nothing to ask at all).
    virtual Confirmation confirm(const Question &question, const QString &keep,
                                 const QString &proceed) = 0;
    // A modal question about words the author typed and has not saved, with
    // three buttons, as a desktop application asks before it drops them:
    // "Save" (the default), "Don't Save" and "Cancel" (also Escape), over the
    // window of `over`, else the window the author works in.
    virtual SaveChoice askToSave(const QString &message, QWidget *over) = 0;
};

template <> Dialogs &Desktop::systemService<Dialogs>();

} // namespace plumet
