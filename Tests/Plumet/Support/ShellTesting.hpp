#pragma once

// What the shell's tests share: stand-ins for the panels and alerts, the
// file manager, the browser and the terminal, each recording what it was
// asked, installed for the life of a `Desktop` object.

#include "Desktop/Browser.hpp"
#include "Desktop/Dialogs.hpp"
#include "Desktop/FileManager.hpp"
#include "Desktop/QtText.hpp"
#include "Desktop/Question.hpp"
#include "Desktop/TerminalWindow.hpp"

#include "Session/BookSession.hpp"

#include <QApplication>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plumet::testing {

// Panels answer from queues of scripted answers (none left: the author
// cancels); every panel shown and every alert is recorded.
class ScriptedDialogs final : public Dialogs {
  public:
    std::deque<std::optional<std::filesystem::path>> bookFolders, pdfs, pictures, folders,
        savedPDFs, newBooks;

    std::vector<std::string> panels; // titles, in order
    std::vector<std::string> proposedNames;
    std::vector<std::string> prompts;                               // of the folder panels
    std::vector<std::optional<std::filesystem::path>> folderStarts; // of the folder panels
    std::vector<std::filesystem::path> startFolders;                // of the PDF save panels
    std::vector<std::filesystem::path> newBookFolders; // where the new-book panels start
    std::vector<std::string> alerts;

    std::optional<std::filesystem::path> chooseBookFolder() override {
        panels.push_back("Open Book");
        return take(bookFolders);
    }
    std::optional<std::filesystem::path> choosePDF(const QString &title) override {
        panels.push_back(Desktop::toUTF8(title));
        return take(pdfs);
    }
    std::optional<std::filesystem::path> choosePicture() override {
        panels.push_back("Picture");
        return take(pictures);
    }
    std::optional<std::filesystem::path>
    chooseFolder(const QString &title, const QString &prompt,
                 const std::optional<std::filesystem::path> &start) override {
        panels.push_back(Desktop::toUTF8(title));
        prompts.push_back(Desktop::toUTF8(prompt));
        folderStarts.push_back(start);
        return take(folders);
    }
    std::optional<std::filesystem::path> savePDF(const QString &title,
                                                 const std::filesystem::path &folder,
                                                 const QString &proposedName) override {
        panels.push_back(Desktop::toUTF8(title));
        startFolders.push_back(folder);
        proposedNames.push_back(Desktop::toUTF8(proposedName));
        return take(savedPDFs);
    }
    // A scripted name the panel's refusal turns away is told as an alert, as
    // the panel tells it, and the author types the next one.
    std::optional<std::filesystem::path> chooseNewBook(const QString &title,
                                                       const std::filesystem::path &folder,
                                                       const QString &proposedName,
                                                       const NewBookRefusal &refusal) override {
        panels.push_back(Desktop::toUTF8(title));
        newBookFolders.push_back(folder);
        proposedNames.push_back(Desktop::toUTF8(proposedName));
        while (true) {
            auto typed = take(newBooks);
            auto why = typed && refusal ? refusal(*typed) : std::nullopt;
            if (!why)
                return typed;
            alerts.push_back(Desktop::toUTF8(*why));
        }
    }
    void alert(const QString &message) override { alerts.push_back(Desktop::toUTF8(message)); }

    // The answers to the questions that offer a loss: true goes on at the
    // loss; none left, the author keeps what would be lost. A question with
    // nothing to ask is not put.
    std::deque<bool> confirmations;
    std::vector<std::string> questions; // each message, then its two buttons
    Confirmation confirm(const Question &question, const QString &keep,
                         const QString &proceed) override {
        std::optional<QString> message = question.message();
        if (!message)
            return Confirmation::moot;
        questions.push_back(Desktop::toUTF8(*message) + " [" + Desktop::toUTF8(keep) + "] [" +
                            Desktop::toUTF8(proceed) + "]");
        if (confirmations.empty())
            return Confirmation::keep;
        bool answer = confirmations.front();
        confirmations.pop_front();
        return answer ? Confirmation::proceed : Confirmation::keep;
    }

    // The answers to the questions about words typed and not saved; none
    // left, the author cancels and keeps them.
    std::deque<SaveChoice> saveChoices;
    std::vector<std::string> saveQuestions;
    std::vector<QWidget *> saveQuestionsOver;
    SaveChoice askToSave(const QString &message, QWidget *over) override {
        saveQuestions.push_back(Desktop::toUTF8(message));
        saveQuestionsOver.push_back(over);
        if (saveChoices.empty())
            return SaveChoice::cancel;
        SaveChoice answer = saveChoices.front();
        saveChoices.pop_front();
        return answer;
    }

  private:
    static std::optional<std::filesystem::path>
    take(std::deque<std::optional<std::filesystem::path>> &queue) {
        if (queue.empty())
            return std::nullopt;
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

class RecordingFileManager final : public FileManager {
  public:
    std::vector<std::filesystem::path> shown;
    void showItem(const std::filesystem::path &item) override { shown.push_back(item); }
};

class RecordingBrowser final : public Browser {
  public:
    std::vector<QUrl> opened;
    void open(const QUrl &address) override { opened.push_back(address); }
};

class RecordingTerminal final : public TerminalWindow {
  public:
    std::vector<std::filesystem::path> scripts;
    bool run(const std::filesystem::path &script) override {
        scripts.push_back(script);
        return true;
    }
};

// The desktop of one test: every service replaced while it lives.
struct StandInDesktop {
    ScriptedDialogs dialogs;
    RecordingFileManager fileManager;
    RecordingBrowser browser;
    RecordingTerminal terminal;

    Desktop::StandIn<Dialogs> dialogsStandIn{dialogs};
    Desktop::StandIn<FileManager> fileManagerStandIn{fileManager};
    Desktop::StandIn<Browser> browserStandIn{browser};
    Desktop::StandIn<TerminalWindow> terminalStandIn{terminal};
};

// A new two-page book made by the library in the folder, titled by the
// folder's name unless a title is given; returns the folder.
inline std::filesystem::path makeBook(const std::filesystem::path &folder,
                                      std::optional<std::string> title = std::nullopt) {
    BookSession::create(folder, title.value_or(folder.stem().string()), "en",
                        TrimSize::all().front());
    return folder;
}

// The application's windows on screen now, by title.
inline std::vector<std::string> shownWindowTitles() {
    std::vector<std::string> titles;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            titles.push_back(Desktop::toUTF8(window->windowTitle()));
    }
    return titles;
}

} // namespace plumet::testing
