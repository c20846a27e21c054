/*
 * Implements the Dialogs service with Qt's file dialogs and message boxes and the application's
 * own Alert and NewBookPanel, given out as one static SystemDialogs made on first use. Each panel
 * and box runs modally in exec and returns once it is answered. All of them are parented on the
 * active window, except askToSave, which prefers the window of the widget it is handed. Chosen
 * paths pass through chosen, which turns a cancelled or empty answer into no path and a real one
 * into a std::filesystem path. Each message shown to the author is first bounded by
 * boundedMessage.
 */
#include "Desktop/Dialogs.hpp"

#include "Desktop/Alert.hpp"
#include "Desktop/MessageText.hpp"
#include "Desktop/NewBookPanel.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/Question.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace plumet {

namespace {

// Panels and alerts belong to the window the author works in.
QWidget *activeWindow() { return QApplication::activeWindow(); }

// Qt's static file dialogs answer an empty string on cancel; that empty string, and nothing else,
// becomes no path.
std::optional<std::filesystem::path> chosen(const QString &path) {
    if (path.isEmpty())
        return std::nullopt;
    return Desktop::toPath(path);
}

class SystemDialogs final : public Dialogs {
  public:
    std::optional<std::filesystem::path> chooseBookFolder() override {
        return chosen(QFileDialog::getExistingDirectory(activeWindow(), QString("Open Book")));
    }

    std::optional<std::filesystem::path> choosePDF(const QString &title) override {
        return chosen(QFileDialog::getOpenFileName(activeWindow(), title, QString(),
                                                   QString("PDF documents (*.pdf *.PDF)")));
    }

    std::optional<std::filesystem::path> choosePicture() override {
        return chosen(QFileDialog::getOpenFileName(
            activeWindow(), QString(), QString(),
            QString("Pictures (*.jpg *.jpeg *.png *.heic *.webp *.tif *.tiff *.JPG *.JPEG *.PNG "
                    "*.HEIC *.WEBP *.TIF *.TIFF)")));
    }

    std::optional<std::filesystem::path>
    chooseFolder(const QString &title, const QString &prompt,
                 const std::optional<std::filesystem::path> &start) override {
        // With no start folder the directory is empty, and the dialog opens wherever it opens by
        // itself.
        QFileDialog panel(activeWindow(), title, start ? Desktop::fromPath(*start) : QString());
        panel.setFileMode(QFileDialog::Directory);
        // ShowDirsOnly keeps files out of the listing, so only folders can be picked.
        panel.setOption(QFileDialog::ShowDirsOnly);
        panel.setLabelText(QFileDialog::Accept, prompt);
        // An accepted dialog with no selection counts as a cancel; this also keeps front() from
        // being called on an empty list.
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
            return std::nullopt;
        return chosen(panel.selectedFiles().front());
    }

    std::optional<std::filesystem::path> savePDF(const QString &title,
                                                 const std::filesystem::path &folder,
                                                 const QString &proposedName) override {
        QFileDialog panel(activeWindow(), title, Desktop::fromPath(folder));
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setFileMode(QFileDialog::AnyFile);
        panel.setNameFilter(QString("PDF documents (*.pdf)"));
        // A typed name without an extension gets ".pdf" appended by the dialog.
        panel.setDefaultSuffix(QStringLiteral("pdf"));
        panel.selectFile(proposedName);
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
            return std::nullopt;
        return chosen(panel.selectedFiles().front());
    }

    std::optional<std::filesystem::path> chooseNewBook(const QString &title,
                                                       const std::filesystem::path &folder,
                                                       const QString &proposedName,
                                                       const NewBookRefusal &refusal) override {
        // Refusals reach the author through this object's own alert, so they are bounded and shown
        // like every other alert; the panel lives only inside this call, so the captured this
        // stays valid while the panel runs.
        NewBookPanel panel(activeWindow(), title, folder, proposedName, refusal,
                           [this](const QString &why) { alert(why); });
        if (panel.exec() != QDialog::Accepted)
            return std::nullopt;
        // An accepted panel holds a name that refusal did not turn away; it is given as typed, and
        // the caller adds the book extension.
        return panel.typed();
    }

    void alert(const QString &message) override {
        // No headline: the display name titles the window and the bounded message carries
        // everything; exec waits until OK or a close.
        Alert box(QApplication::applicationDisplayName(), QString(),
                  Desktop::boundedMessage(message), activeWindow());
        box.exec();
    }

    Confirmation confirm(const Question &question, const QString &keep,
                         const QString &proceed) override {
        // A question that has nothing to ask never shows a box and answers moot at once.
        std::optional<QString> message = question.message();
        if (!message)
            return Confirmation::moot;
        // The question may quote a title from a received book.
        QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                        Desktop::boundedMessage(*message), QMessageBox::NoButton, activeWindow());
        // Plain text, so markup in a quoted book title is shown as written and not interpreted.
        box.setTextFormat(Qt::PlainText);
        QPushButton *kept = box.addButton(keep, QMessageBox::RejectRole);
        QPushButton *lost = box.addButton(proceed, QMessageBox::DestructiveRole);
        // Enter and Escape both go to the keeping button, so neither key ever takes the loss.
        box.setDefaultButton(kept);
        box.setEscapeButton(kept);
        // What it asks about changes while the author reads it: the words
        // follow, and a question with nothing left to ask goes.
        bool moot = false;
        // With the box as context, the connection ends when the box is destroyed at return, so the
        // captured locals are never reached after this call.
        QObject::connect(&question, &Question::changed, &box, [&] {
            std::optional<QString> now = question.message();
            if (!now) {
                moot = true;
                // moot, rather than the clicked button, tells this close apart from an answer by
                // the author.
                box.done(QMessageBox::Cancel);
                return;
            }
            box.setText(Desktop::boundedMessage(*now));
        });
        box.exec();
        if (moot)
            return Confirmation::moot;
        // Anything but the proceed button, closing the window included, counts as keep.
        return box.clickedButton() == lost ? Confirmation::proceed : Confirmation::keep;
    }

    SaveChoice askToSave(const QString &message, QWidget *over) override {
        QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                        Desktop::boundedMessage(message), QMessageBox::NoButton,
                        over ? over->window() : activeWindow());
        box.setTextFormat(Qt::PlainText);
        // The system's own texts for these buttons differ from one desktop
        // to the next ("Discard", "Close without Saving"): the words are ours.
        QPushButton *save = box.addButton(QString("Save"), QMessageBox::AcceptRole);
        QPushButton *dontSave = box.addButton(QString("Don't Save"), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(QString("Cancel"), QMessageBox::RejectRole);
        // Enter answers Save; Escape presses Cancel.
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save)
            return SaveChoice::save;
        if (box.clickedButton() == dontSave)
            return SaveChoice::dontSave;
        // The Cancel button, Escape and any other close that clicks neither Save nor Don't Save
        // end here.
        return SaveChoice::cancel;
    }
};

} // namespace

template <> Dialogs &Desktop::systemService<Dialogs>() {
    static SystemDialogs dialogs;
    return dialogs;
}

} // namespace plumet
