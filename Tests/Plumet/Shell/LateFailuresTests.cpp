// A long job of a book window that fails after the window closed: the
// failure is told over the welcome window, on the screen when no window is
// left, or over the book's window once it is open again, and the reopened
// book's chat keeps it.
#include "Desktop/Alert.hpp"
#include "Shell/BookWindowLoader.hpp"
#include "Shell/PlumetApp.hpp"
#include "Shell/WelcomeWindow.hpp"
#include "Store/BookStore.hpp"

#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Support/FakeAITools.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::makeBook;
using testing::StandInDesktop;
using testing::waitUntil;

bool loaded(BookWindowLoader *window) { return window && (window->store() || window->error()); }

// The example book in the application, and a `claude` and a `codex` that
// fail, each once the test lets it.
struct FailingLater {
    testing::FakeAIWorld world;
    testing::ExampleBook example{3};
    testing::TemporaryFolder shelf;
    StandInDesktop desktop;
    PlumetApp app;

    FailingLater() {
        std::string held =
            "cat > /dev/null\nwhile [ ! -f '" + go().string() + "' ]; do sleep 0.05; done\n";
        nlohmann::json refusal = {
            {"type", "result"}, {"is_error", true}, {"result", "Credit balance is too low"}};
        fs::path canned = world.cannedFile("refusal", refusal.dump());
        world.writeTool("claude", held + "cat '" + canned.string() + "'\nexit 1");
        world.writeTool("codex", held + "echo 'The picture could not be made.' >&2\nexit 1");
    }
    ~FailingLater() { testing::finishBackgroundWork(); }

    fs::path go() const { return world.records() / "go"; }
    void release() { testing::writeFile(go(), "go"); }

    BookWindowLoader *openWindow(const fs::path &book) {
        app.openBookWindow(book);
        BookWindowLoader *window = app.bookWindow(book);
        return waitUntil([&] { return loaded(window) && window->store(); }) ? window : nullptr;
    }
};

// The alerts shown now.
std::vector<Alert *> shownAlerts() {
    std::vector<Alert *> alerts;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *alert = qobject_cast<Alert *>(window); alert && alert->isVisible())
            alerts.push_back(alert);
    }
    return alerts;
}

// A job fails after its window closed. It is told over the welcome window
// when that is shown, else over the book's window once it is open again;
// either way the reopened book's chat keeps it, as a note of the application.
TEST(LateFailures, AJobThatFailsAfterItsWindowClosedIsTold) {
    struct Case {
        const char *name;
        std::function<void(BookStore &)> job;
        bool anotherBookOpen;
        std::string named; // how the note begins: which job it was
    };
    const auto picture = [](BookStore &store) {
        store.makePicture(PictureJob::newPicture(), store.book().order.at(1), false);
    };
    const auto request = [](BookStore &store) { store.ask("Shorten page 2."); };
    const Case cases[] = {
        {"a picture, the welcome window shown", picture, false, "Page 2: the new picture"},
        {"a request, the welcome window shown", request, false, ""},
        {"a picture, another book open", picture, true, "Page 2: the new picture"},
        {"a request, another book open", request, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FailingLater later;
        if (c.anotherBookOpen) {
            ASSERT_TRUE(later.openWindow(makeBook(later.shelf / "Other.twik", "Other")));
        }
        BookWindowLoader *window = later.openWindow(later.example.root());
        ASSERT_TRUE(window);
        c.job(*window->store());
        QPointer<BookWindowLoader> closing(window);
        window->close();
        ASSERT_TRUE(waitUntil([&] { return !closing; })) << "its store handed over";
        if (!c.anotherBookOpen) {
            ASSERT_TRUE(waitUntil([&] { return later.app.welcomeWindow() != nullptr; }));
            ASSERT_TRUE(waitUntil([&] { return later.app.welcomeWindow()->isVisible(); }));
        }
        later.release();
        ASSERT_TRUE(waitUntil([&] { return later.app.storeKeeper().empty(); }));

        if (c.anotherBookOpen) {
            // Still to tell (telling it takes it off the list), and not told
            // over another book's window.
            EXPECT_FALSE(later.app.storeKeeper().untold().empty());
            EXPECT_TRUE(shownAlerts().empty()) << "told over the book's window, once it is open";
        } else {
            ASSERT_TRUE(waitUntil([&] { return shownAlerts().size() == 1; }));
            EXPECT_EQ(shownAlerts()[0]->parentWidget(), later.app.welcomeWindow());
        }
        std::vector<Alert *> told = shownAlerts();
        std::string message = told.empty() ? std::string() : told[0]->message().toStdString();
        if (!told.empty())
            told[0]->accept();

        BookWindowLoader *again = later.openWindow(later.example.root());
        ASSERT_TRUE(again);
        const std::vector<ChatItem> &chat = again->store()->chat();
        ASSERT_FALSE(chat.empty());
        const ChatItem &note = chat.back();
        EXPECT_EQ(note.who, ChatItem::Who::app);
        EXPECT_FALSE(note.text.empty());
        EXPECT_TRUE(note.text.starts_with(c.named)) << note.text;
        if (c.anotherBookOpen) {
            EXPECT_EQ(again->store()->lastError(), note.text);
        } else {
            EXPECT_EQ(message, "\u201cA Tiny Seed\u201d: " + note.text);
            EXPECT_EQ(again->store()->lastError(), std::nullopt) << "told once";
        }
    }
}

// Quit while a request runs, the author waits, and the request fails: the
// failure is told on the screen, and the application ends only once the
// author has read it.
TEST(LateFailures, AJobThatFailsWhileTheApplicationWaitsToQuitIsToldFirst) {
    FailingLater later;
    QSignalSpy quits(&later.app, &PlumetApp::quitRequested);
    BookWindowLoader *window = later.openWindow(later.example.root());
    ASSERT_TRUE(window);
    window->store()->ask("Shorten page 2.");
    later.app.quit();
    ASSERT_EQ(later.desktop.dialogs.questions.size(), 1u) << "the author waits";
    ASSERT_TRUE(waitUntil([&] { return testing::shownWindowTitles().empty(); }));

    later.release();
    ASSERT_TRUE(waitUntil([&] { return shownAlerts().size() == 1; }));
    Alert *alert = shownAlerts().front();
    EXPECT_EQ(alert->message().toStdString(),
              "\u201cA Tiny Seed\u201d: Claude: Credit balance is too low");
    ASSERT_TRUE(waitUntil([&] { return later.app.storeKeeper().empty(); }));
    QTest::qWait(100);
    EXPECT_EQ(quits.count(), 0) << "not before the author has read it";
    alert->accept();
    EXPECT_TRUE(waitUntil([&] { return quits.count() == 1; }));
}

} // namespace
} // namespace plumet
