// The settings window: each provider's state from its tool, the one action
// that fixes each problem, and the sign-in script handed to the terminal.
#include "Shell/SettingsView.hpp"

#include "Desktop/Terminal.hpp"
#include "Desktop/UserSettings.hpp"
#include "Plumet/Support/ShellTesting.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Shell/MenuCommands.hpp"
#include "Support/FakeAITools.hpp"

#include "AI/AITools.hpp"
#include "AI/SignIn.hpp"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeAIWorld;
using ::testing::Not;
using testing::StandInDesktop;
using testing::waitUntil;

struct Row {
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    QRgb symbolCentre = 0;
};

Row rowOf(const SettingsView &view, AIProvider provider) {
    Row row;
    // rowOf finds the provider's row by the object name toString(provider). If there is no such
    // widget it returns an empty Row, so a missing row fails the test's content checks instead of
    // crashing it.
    auto *widget = view.findChild<QWidget *>(QString::fromUtf8(toString(provider)));
    if (!widget)
        return row;
    for (QLabel *label : widget->findChildren<QLabel *>()) {
        // A label that carries a pixmap is the status symbol. It is sampled for its colour and not
        // added to texts, so texts holds only the words of the row, in child order.
        if (!label->pixmap().isNull()) {
            QImage symbol = label->pixmap().toImage();
            // The sample is taken at half the width and a third of the height. For a 32×32 symbol
            // that is the pixel at x 16, y 10, because 32 / 3 truncates to 10.
            row.symbolCentre = symbol.pixel(symbol.width() / 2, symbol.height() / 3);
            continue;
        }
        row.texts.push_back(label->text().toStdString());
    }
    for (QPushButton *button : widget->findChildren<QPushButton *>())
        row.buttons.push_back(button->text().toStdString());
    return row;
}

// Unlike rowOf, this needs the provider's row to exist, because it uses the found widget directly.
// It returns null when no button's caption matches exactly, and the caption includes the "…"
// character.
QPushButton *button(const SettingsView &view, AIProvider provider, const QString &text) {
    auto *widget = view.findChild<QWidget *>(QString::fromUtf8(toString(provider)));
    for (QPushButton *found : widget->findChildren<QPushButton *>()) {
        if (found->text() == text)
            return found;
    }
    return nullptr;
}

// This is a rough hue test: the green channel must be above 120 and the red below 100. So (40,
// 180, 60) counts as green, while a yellow such as (220, 200, 0) does not.
bool isGreen(QRgb colour) { return qGreen(colour) > 120 && qRed(colour) < 100; }

TEST(Settings, NeitherToolInstalledOffersToGetThem) {
    // A real tool in a system folder would be found by the probe, so the "not installed" rows
    // could not appear.
    if (testing::realAIToolInstalled())
        GTEST_SKIP() << "a real AI tool is installed in a system folder";
    FakeAIWorld world;
    StandInDesktop desktop;
    SettingsView view;
    QSignalSpy results(&view, &SettingsView::statusChanged);
    view.show();
    // statusChanged is emitted once per provider, so a count of two means both probes have
    // reported.
    ASSERT_TRUE(waitUntil([&] { return results.count() == 2; }));

    Row claude = rowOf(view, AIProvider::claude);
    EXPECT_THAT(claude.texts, ElementsAre("Claude", "Claude Code is not installed."));
    EXPECT_THAT(claude.buttons, ElementsAre("Get It…"));
    Row chatgpt = rowOf(view, AIProvider::chatgpt);
    EXPECT_THAT(chatgpt.texts,
                ElementsAre("ChatGPT", "The ChatGPT app (with its codex tool) is not installed.",
                            "ChatGPT can also draw the pictures."));
    EXPECT_THAT(chatgpt.buttons, ElementsAre("Get It…"));
    EXPECT_FALSE(isGreen(claude.symbolCentre));

    button(view, AIProvider::claude, "Get It…")->click();
    button(view, AIProvider::chatgpt, "Get It…")->click();
    EXPECT_THAT(desktop.browser.opened,
                ElementsAre(SettingsView::downloadPage(AIProvider::claude),
                            SettingsView::downloadPage(AIProvider::chatgpt)));
    EXPECT_EQ(desktop.browser.opened.front().scheme(), "https");
}

// Claude signed in with a subscription, ChatGPT with an API key, each tool
// at a path with blanks and a quote; the probes run one after the other.
TEST(Settings, ShowsEachStateAndSignsInThroughTheTerminal) {
    FakeAIWorld world;
    StandInDesktop desktop;
    // A folder with a blank and an apostrophe in its path tests the quoting of the tool's path in
    // the sign-in script.
    fs::path folder = world.root() / "a b" / "it's";
    fs::create_directories(folder);
    auto claudeOut =
        world.cannedFile("claude-out", R"({"loggedIn":true,"authMethod":"claude.ai"})");
    // The claude tool waits one second before printing its canned JSON. That keeps its probe
    // running while the "Checking…" rows are inspected, and while the test checks that ChatGPT has
    // not been probed yet.
    world.writeTool("claude", "sleep 1\ncat '" + claudeOut.string() + "'", folder);
    auto codexOut = world.cannedFile("codex-out", "Logged in using an API key - sk-***");
    world.writeTool("codex", "cat '" + codexOut.string() + "'", folder);
    // The saved paths point each provider at its tool in the quoted folder, instead of leaving it
    // to be found on the search path.
    UserSettings::setString("plumet.claude.path", (folder / "claude").string());
    UserSettings::setString("plumet.chatgpt.path", (folder / "codex").string());

    SettingsView view;
    QSignalSpy results(&view, &SettingsView::statusChanged);
    view.show();
    // Before any result arrives, each row shows "Checking…" and no buttons.
    EXPECT_THAT(rowOf(view, AIProvider::claude).texts, ElementsAre("Claude", "Checking…"));
    EXPECT_THAT(rowOf(view, AIProvider::chatgpt).texts, Contains("Checking…"));
    EXPECT_TRUE(rowOf(view, AIProvider::claude).buttons.empty());
    // After the first result, the chatgpt row must still say "Checking…". That holds only if the
    // probes run one after the other and not at the same time.
    ASSERT_TRUE(waitUntil([&] { return results.count() == 1; }));
    EXPECT_THAT(rowOf(view, AIProvider::chatgpt).texts, Contains("Checking…"))
        << "ChatGPT is probed only after Claude";
    ASSERT_TRUE(waitUntil([&] { return results.count() == 2; }));

    Row claude = rowOf(view, AIProvider::claude);
    // A signed-in row lists the tool's path as its third text and offers no button. Its symbol is
    // green.
    EXPECT_THAT(claude.texts,
                ElementsAre("Claude", "Signed in (claude.ai).", (folder / "claude").string()));
    EXPECT_TRUE(claude.buttons.empty());
    EXPECT_TRUE(isGreen(claude.symbolCentre));
    Row chatgpt = rowOf(view, AIProvider::chatgpt);
    EXPECT_THAT(chatgpt.texts,
                ElementsAre("ChatGPT",
                            "Signed in with an API key — that bills per use. Sign in with ChatGPT "
                            "instead.",
                            (folder / "codex").string(), "ChatGPT can also draw the pictures."));
    // An API-key sign-in counts as a problem, and its one action is "Sign In…".
    EXPECT_THAT(chatgpt.buttons, ElementsAre("Sign In…"));
    EXPECT_FALSE(isGreen(chatgpt.symbolCentre));

    button(view, AIProvider::chatgpt, "Sign In…")->click();
    ASSERT_EQ(desktop.terminal.scripts.size(), 1u);
    fs::path script = desktop.terminal.scripts.front();
    // Single-quote quoting cannot escape a quote inside the quotes. So each ' in the path becomes
    // '\'' (close the quote, add an escaped quote, reopen), and it's becomes it'\''s.
    std::string quoted = "'" + world.root().string() + "/a b/it'\\''s/codex'";
    // The script removes itself and its folder once the terminal runs it.
    EXPECT_EQ(testing::readFile(script), "#!/bin/sh\n/bin/rm -f -- '" + script.string() +
                                             "'\n/bin/rmdir -- '" + script.parent_path().string() +
                                             "'\n" + quoted + " login\n");
    // The script and its folder must both be mode 0700, meaning only the owner can use them.
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits.
    struct stat info {};
    ASSERT_EQ(::stat(script.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(script.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // The script's own folder sits directly inside the world's temporary folder, which is where
    // signInFolders looks.
    EXPECT_EQ(script.parent_path().parent_path(), world.tmp());

    // Checking again keeps the rows until each new result replaces them.
    for (QPushButton *again : view.findChildren<QPushButton *>()) {
        // Every "Check Again" button is clicked, so both providers are probed again.
        if (again->text() == "Check Again")
            again->click();
    }
    // Right after the click, the rows still show their earlier results and not "Checking…".
    EXPECT_THAT(rowOf(view, AIProvider::claude).texts, Not(Contains("Checking…")));
    // Two more statusChanged signals on top of the first two mean that both re-probes have
    // finished.
    ASSERT_TRUE(waitUntil([&] { return results.count() == 4; }));
}

// The sign-in scripts in the temporary folder.
std::vector<fs::path> signInFolders(const fs::path &tmp) {
    // This scans only the top level of tmp, and matches entries by the plumet-signin- name prefix.
    std::vector<fs::path> found;
    for (const auto &entry : fs::directory_iterator(tmp)) {
        if (entry.path().filename().string().starts_with("plumet-signin-"))
            found.push_back(entry.path());
    }
    return found;
}

// A sign-in script the terminal ran went by itself; one that was handed to
// a terminal that never ran it goes when the application quits.
TEST(Settings, SignInScriptsAreRemoved) {
    FakeAIWorld world;
    StandInDesktop desktop;
    Terminal::run("printf signed > '" + (world.root() / "ran").string() + "'");
    ASSERT_EQ(desktop.terminal.scripts.size(), 1u);
    fs::path script = desktop.terminal.scripts.front();
    // std::system plays the part of the terminal. It runs the quoted script path as a shell
    // command, and it returns 0 when the shell exits with 0.
    ASSERT_EQ(std::system(SignIn::shellQuoted(script.string()).c_str()), 0);
    EXPECT_EQ(testing::readFile(world.root() / "ran"), "signed");
    // Once the script has run, its removal lines have taken both the file and its folder.
    EXPECT_TRUE(signInFolders(world.tmp()).empty());

    // This script is never run, so it stays on disk until removeScripts clears it.
    Terminal::run("true");
    ASSERT_EQ(signInFolders(world.tmp()).size(), 1u);
    Terminal::removeScripts();
    EXPECT_TRUE(signInFolders(world.tmp()).empty());
}

// Without a browser, a terminal or a file manager, the author is told what
// could not be opened and what to install; the sign-in script goes.
TEST(Settings, WhatCouldNotBeOpenedAndWhatToInstall) {
    if (testing::realAIToolInstalled())
        GTEST_SKIP() << "a real AI tool is installed in a system folder";
    FakeAIWorld world; // its search path holds the fake tools alone
    world.writeTool("codex", "echo 'Not logged in'");
    // Only the dialogs are stood in here; ScriptedDialogs records each alert. Opening a browser, a
    // file manager or a terminal therefore goes through the real lookups, which this test expects
    // to find nothing.
    testing::ScriptedDialogs dialogs;
    Desktop::StandIn<Dialogs> alerts(dialogs);
    SettingsView view;
    QSignalSpy results(&view, &SettingsView::statusChanged);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return results.count() == 2; }));

    // Claude has no tool in this world, so its row offers "Get It…". Codex reports it is not
    // logged in, so the chatgpt row offers "Sign In…".
    QPushButton *getIt = button(view, AIProvider::claude, "Get It…");
    ASSERT_TRUE(getIt);
    getIt->click();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts.back(),
              "No web browser could be opened for " +
                  SettingsView::downloadPage(AIProvider::claude).toString().toStdString() +
                  ". Install one (on Debian, for example, the packages firefox-esr and "
                  "xdg-utils), then try again.");

    testing::ExampleBook example(1);
    // ExampleBook(1) gives a book whose folder showBookFolder tries to reveal. With no file
    // manager, this adds a second alert naming that folder.
    BookStore store(example.open());
    MenuCommands::showBookFolder(&store);
    ASSERT_EQ(dialogs.alerts.size(), 2u);
    EXPECT_EQ(dialogs.alerts.back(), "No file manager could be opened to show " +
                                         example.root().string() +
                                         ". Install one (on Debian, for example, the packages "
                                         "thunar and xdg-utils), then try again.");

    // If a terminal exists in a system folder, the sign-in would succeed, so the rest of the test
    // cannot apply.
    if (SignIn::terminalCommand("script"))
        GTEST_SKIP() << "a terminal is installed in a system folder";
    QPushButton *signIn = button(view, AIProvider::chatgpt, "Sign In…");
    ASSERT_TRUE(signIn);
    signIn->click();
    ASSERT_EQ(dialogs.alerts.size(), 3u);
    EXPECT_EQ(dialogs.alerts.back(),
              "No terminal window could be opened to sign in. No terminal program is installed. "
              "Install a terminal (on Debian, for example, the package xterm), then try again.");
    // A failed launch must not leave the sign-in script or its folder behind.
    EXPECT_TRUE(signInFolders(world.tmp()).empty());
    // This drains the view's pending background work before the fake world is torn down.
    testing::finishBackgroundWork();
}

TEST(Settings, StatesThePrivacyPromiseForThisComputer) {
    StandInDesktop desktop;
    SettingsView view;
    std::vector<std::string> texts;
    // Every label is collected whether visible or not, and the privacy text must match one of them
    // exactly.
    for (QLabel *label : view.findChildren<QLabel *>())
        texts.push_back(label->text().toStdString());
    EXPECT_THAT(texts, Contains("Books are folders on this computer. Talewick has no account, no "
                                "cloud and no analytics. Text and pictures go to an AI only when "
                                "you ask it something, through your own Claude or ChatGPT app."));
    testing::finishBackgroundWork();
}

} // namespace
} // namespace plumet
