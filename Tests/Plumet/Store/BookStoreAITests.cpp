// The store's long jobs over real books, with the fake `claude` and `codex`
// of Tests/Support standing in for the AI tools: assistant requests, pictures,
// new editions, exports, and no AI tool left running when the application
// quits.
#include "Store/BookStore.hpp"

#include "Plumet/Support/AnotherUser.hpp"
#include "Plumet/Support/StoreTesting.hpp"
#include "Support/BookText.hpp"

#include "History/HistoryFactory.hpp"
#include "Model/LanguageNames.hpp"
#include "Storage/BookIO.hpp"
#include "Support/FakeAITools.hpp"
#include "Support/ScriptedAITool.hpp"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::ExampleBook;
using testing::FakeAIWorld;
using testing::finishBackgroundWork;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::ScriptedAITool;
using testing::textOf;
using testing::waitUntil;

std::string claudeJSON(const std::string &result, bool isError = false) {
    return nlohmann::json{{"type", "result"}, {"is_error", isError}, {"result", result}}.dump();
}

// A world of fake AI tools (which the store finds first) and a real book.
class BookStoreAI : public ::testing::Test {
  protected:
    BookStoreAI() : store(example.open()), page2(store.book().order.at(1)) {}
    ~BookStoreAI() override { finishBackgroundWork(); }

    bool jobsDone() { return !store.busy(); }

    FakeAIWorld world;
    ExampleBook example{3};
    BookStore store;
    std::string page2;
};

TEST_F(BookStoreAI, ARequestComesBackWithItsCommandsAppliedAsOneVersion) {
    ScriptedAITool claude(world, "claude",
                          {"Shortened it.\n```plumet\ntext 2 text1 en <<<\nA seed.\n>>>\n```"});
    store.setSelection(store.book().order.at(2));
    store.ask("  Make page 2 shorter, please.\n");
    EXPECT_EQ(store.busy(), "Claude is working…");
    ASSERT_EQ(store.chat().size(), 1u);
    EXPECT_EQ(store.chat()[0].who, ChatItem::Who::author);
    EXPECT_EQ(store.chat()[0].text, "Make page 2 shorter, please.");

    ASSERT_TRUE(waitUntil([&] { return store.chat().size() == 2 && jobsDone(); }));
    const ChatItem &answer = store.chat()[1];
    EXPECT_EQ(answer.who, ChatItem::Who::ai);
    EXPECT_EQ(answer.text, "Shortened it.");
    EXPECT_THAT(answer.commands, ElementsAre("text 2 text1 en"));
    EXPECT_FALSE(answer.log.empty());
    ASSERT_TRUE(answer.version);
    EXPECT_EQ(*answer.version, store.versions().front().id);
    EXPECT_EQ(store.versions().front().message, "Claude: Make page 2 shorter, please.");
    EXPECT_EQ(textOf(store.book(), page2, "en"), "A seed.");
    EXPECT_EQ(BookIO::load(example.root()), store.book());
    EXPECT_EQ(store.selection(), page2) << "the touched page is shown";
    EXPECT_THAT(claude.prompt(1), HasSubstr("Make page 2 shorter, please."));
}

TEST_F(BookStoreAI, AnswersThatChangeNothingAndLongRequests) {
    struct Case {
        std::string reply;
        std::string text;
    };
    const Case cases[] = {
        {"It reads well as it is.", "It reads well as it is."},
        {"```plumet\n```", "No changes."},
        {"```plumet\ntext 2 text1 en <<<\nSame.\n>>>\n```", "Done."},
    };
    for (const Case &c : cases) {
        world.claudeAnswering(c.reply);
        std::size_t items = store.chat().size();
        store.ask("Look at page 2.");
        ASSERT_TRUE(waitUntil([&] { return store.chat().size() == items + 2 && jobsDone(); }));
        EXPECT_EQ(store.chat().back().text, c.text) << c.reply;
    }
    // The last answer changed the text once; asking again changes nothing.
    EXPECT_EQ(store.chat().back().version, store.versions().front().id);
    world.claudeAnswering("```plumet\ntext 2 text1 en <<<\nSame.\n>>>\n```");
    std::size_t versions = store.versions().size();
    store.ask("Again.");
    ASSERT_TRUE(
        waitUntil([&] { return jobsDone() && store.chat().back().who == ChatItem::Who::ai; }));
    EXPECT_EQ(store.chat().back().version, std::nullopt);
    EXPECT_EQ(store.versions().size(), versions);

    // A long request names its version with its first 70 characters.
    std::string request(100, 'x');
    world.claudeAnswering("```plumet\ntext 2 text1 en <<<\nLonger.\n>>>\n```");
    store.ask(request);
    ASSERT_TRUE(
        waitUntil([&] { return jobsDone() && store.chat().back().who == ChatItem::Who::ai; }));
    EXPECT_EQ(store.versions().front().message, "Claude: " + std::string(70, 'x'));
}

TEST_F(BookStoreAI, ConversationAndBlankRequests) {
    store.ask(" \n\t ");
    EXPECT_TRUE(store.chat().empty());
    EXPECT_EQ(store.busy(), std::nullopt);

    std::vector<ChatItem> earlier;
    for (int i = 1; i <= 10; ++i)
        earlier.push_back(ChatItem{.who = i % 2 ? ChatItem::Who::author : ChatItem::Who::ai,
                                   .text = "turn number " + std::to_string(i) + "."});
    store.setChat(earlier);
    ScriptedAITool claude(world, "claude", {"Fine."});
    store.ask("And now?");
    ASSERT_TRUE(waitUntil([&] { return store.chat().size() == 12 && jobsDone(); }));
    std::string prompt = claude.prompt(1);
    for (int i = 1; i <= 4; ++i)
        EXPECT_THAT(prompt, ::testing::Not(HasSubstr("turn number " + std::to_string(i) + ".")))
            << "only the last seven items go along";
    EXPECT_THAT(prompt, HasSubstr("turn number 10."));
}

TEST_F(BookStoreAI, AFailedRequestBecomesAChatNote) {
    world.writeTool("claude", "cat > /dev/null\nprintf '%s' '" +
                                  claudeJSON("Credit balance is too low", true) + "'\nexit 1");
    Book before = store.book();
    store.ask("Make it rhyme.");
    ASSERT_TRUE(waitUntil([&] { return store.chat().size() == 2 && jobsDone(); }));
    EXPECT_EQ(store.chat()[1].who, ChatItem::Who::app);
    EXPECT_EQ(store.chat()[1].text, "Claude: Credit balance is too low");
    EXPECT_EQ(store.book(), before);
    EXPECT_EQ(store.versions().size(), 1u);
}

// A `codex` that draws by copying one of the sample's pictures into its
// generated-images folder.
void codexDrawing(FakeAIWorld &world) {
    fs::path picture = fs::path(PLUMET_EXAMPLES_DIR) / "a-tiny-seed/images/07.jpg";
    world.writeTool("codex", FakeAIWorld::lastMessageFile() +
                                 "cat > \"$R.stdin\"\nG=\"$HOME/.codex/generated_images\"\n"
                                 "mkdir -p \"$G\"\ncp '" +
                                 picture.string() +
                                 "' \"$G/fox.png\"\necho 'Here it is.' > \"$out\"\n");
}

TEST_F(BookStoreAI, PicturesMadeByChatGPT) {
    codexDrawing(world);
    store.makePicture(PictureJob::newPicture(), page2, false);
    EXPECT_EQ(store.busy(), "ChatGPT is drawing page 2… (about a minute)");
    ASSERT_TRUE(waitUntil([&] { return jobsDone() && !store.chat().empty(); }));
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.chat().back().who, ChatItem::Who::app);
    EXPECT_EQ(store.chat().back().text, "Page 2: new picture by ChatGPT.");
    EXPECT_EQ(store.versions().front().message, "Page 2: new picture by ChatGPT");
    Page page = *store.book().pages.get(page2);
    EXPECT_THAT(*page.image, MatchesRegex("images/" + page2 + "-en-[0-9]+\\.png"));
    EXPECT_TRUE(fs::is_regular_file(example.root() / *page.image));

    // For the shown edition only, an edit of the picture.
    std::this_thread::sleep_for(1100ms); // a new second: a new file name
    store.setLang("fr");
    store.makePicture(PictureJob::edit("make the sky pink"), page2, true);
    ASSERT_TRUE(waitUntil([&] { return jobsDone() && store.chat().size() == 2; }));
    EXPECT_EQ(store.chat().back().text, "Page 2: picture edited by ChatGPT.");
    Page edited = *store.book().pages.get(page2);
    ASSERT_TRUE(edited.images.get("fr"));
    EXPECT_THAT(*edited.images.get("fr"), MatchesRegex("images/" + page2 + "-fr-[0-9]+\\.png"));
    EXPECT_EQ(edited.image, page.image);
    EXPECT_THAT(world.input("codex"), HasSubstr("make the sky pink"));

    // Nothing happens for a page the book does not have.
    store.makePicture(PictureJob::newPicture(), "p99", false);
    EXPECT_EQ(store.busy(), std::nullopt);
}

// The picture ChatGPT made comes into the book with the version that puts it
// on the page, and with no other: the history never takes Talewick's own
// picture for a change made outside it, and undoing the picture takes its
// file out of the folder again.
TEST_F(BookStoreAI, APictureMadeIsOneVersionThatUndoTakesBack) {
    codexDrawing(world);
    std::vector<Version> before = store.versions();
    std::optional<std::string> imageBefore = store.book().pages.get(page2)->image;
    store.makePicture(PictureJob::newPicture(), page2, false);
    ASSERT_TRUE(waitUntil([&] { return jobsDone() && !store.chat().empty(); }));
    ASSERT_EQ(store.lastError(), std::nullopt);
    ASSERT_EQ(store.versions().size(), before.size() + 1);
    EXPECT_EQ(store.versions().front().message, "Page 2: new picture by ChatGPT");
    EXPECT_EQ(store.versions()[1].id, before.front().id);
    fs::path picture = example.root() / *store.book().pages.get(page2)->image;
    ASSERT_TRUE(fs::is_regular_file(picture));

    store.undo();
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.book().pages.get(page2)->image, imageBefore);
    EXPECT_FALSE(fs::exists(picture));
}

TEST_F(BookStoreAI, CleaningAPageWithoutAPictureFails) {
    codexDrawing(world);
    Book book = store.book();
    book.pages.get(page2)->image.reset();
    store.commit(book, "No picture on page 2");
    std::size_t versions = store.versions().size();
    store.makePicture(PictureJob::clean(), page2, false);
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }));
    const std::string failure = "Page 2: the clean picture was not made. This page has no "
                                "picture yet.";
    EXPECT_EQ(store.lastError(), failure);
    // Kept in the chat too, as a job's failure is when the window is closed.
    ASSERT_EQ(store.chat().size(), 1u);
    EXPECT_EQ(store.chat().front().who, ChatItem::Who::app);
    EXPECT_EQ(store.chat().front().text, failure);
    EXPECT_EQ(store.versions().size(), versions);
}

// ChatGPT ends without an answer and without a word: the author is told
// which job it was and that nothing came back.
TEST_F(BookStoreAI, APictureJobThatGetsNothingBackSaysSoAndWhichItWas) {
    world.writeTool("codex", "cat > /dev/null\nexit 1");
    std::size_t versions = store.versions().size();
    store.makePicture(PictureJob::newPicture(), page2, false);
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }));
    EXPECT_EQ(store.lastError(), "Page 2: the new picture was not made. ChatGPT gave no answer "
                                 "and wrote nothing.");
    EXPECT_EQ(store.versions().size(), versions);
}

// German fails, Spanish is made after it from the unchanged book.
TEST_F(BookStoreAI, EditionsOneAfterAnotherAFailureDoesNotStopTheRest) {
    auto spanish = world.cannedFile(
        "spanish", claudeJSON("```plumet\ntitle es <<<Una semilla>>>\ntext 1 text1 es <<<Uno.>>>\n"
                              "text 2 text1 es <<<Dos.>>>\ntext 3 text1 es <<<Tres.>>>\n```"));
    auto refusal = world.cannedFile("refusal", claudeJSON("Credit balance is too low", true));
    world.writeTool("claude", "cat > \"$R.stdin\"\n"
                              "if grep -q ' de`' \"$R.stdin\"; then cat '" +
                                  refusal.string() + "'; exit 1; fi\ncat '" + spanish.string() +
                                  "'");
    store.makeEditions({"de", "es"});
    EXPECT_EQ(store.busy(), "Making 2 edition(s)…");
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }));

    ASSERT_EQ(store.chat().size(), 2u);
    EXPECT_EQ(store.chat()[0].text, "German: Claude: Credit balance is too low");
    EXPECT_EQ(store.chat()[1].text, "Spanish edition is ready.");
    EXPECT_FALSE(store.chat()[1].log.empty());
    EXPECT_EQ(store.chat()[1].version, store.versions().front().id);
    EXPECT_EQ(store.versions().front().message, "Spanish edition by Claude");
    EXPECT_EQ(store.book().languages, (std::vector<std::string>{"en", "fr", "es"}));
    EXPECT_EQ(textOf(store.book(), page2, "es"), "Dos.");

    store.makeEditions({});
    EXPECT_EQ(store.busy(), std::nullopt) << "nothing to make: the busy line goes at once";
}

TEST_F(BookStoreAI, ExportsGiveTheExportersResult) {
    std::optional<std::optional<Exporter::Result>> result;
    fs::path pdf = fs::temp_directory_path() / "out" / "book.pdf";
    store.exportBook(Exporter::Kind::home, "en", pdf, &store,
                     [&](std::optional<Exporter::Result> value) { result = value; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->files, std::vector<fs::path>{pdf});
    EXPECT_TRUE(fs::is_regular_file(pdf));
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.versions().size(), 1u) << "an export makes no version";
}

// A failed export tells the exporter's own message, never an empty one.
TEST_F(BookStoreAI, AFailedExportSaysWhatTheExporterSaid) {
    fs::path blocker = fs::temp_directory_path() / "a file";
    testing::writeFile(blocker, "not a folder");
    for (Exporter::Kind kind : Exporter::allKinds) {
        store.setLastError(std::nullopt);
        std::optional<std::optional<Exporter::Result>> result;
        fs::path target = blocker / ("out" + Exporter::nameSuffix(kind));
        store.exportBook(kind, "en", target, &store,
                         [&](std::optional<Exporter::Result> value) { result = value; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, std::nullopt);
        ASSERT_TRUE(store.lastError()) << Exporter::toString(kind);
        if (kind == Exporter::Kind::images)
            EXPECT_THAT(*store.lastError(), HasSubstr(target.string()));
        else
            EXPECT_EQ(*store.lastError(), "Cannot write " + target.string() + ": Not a directory");
    }

    // A caller that is gone gets nothing; the store still tells the failure.
    auto caller = std::make_unique<QObject>();
    bool called = false;
    store.setLastError(std::nullopt);
    store.exportBook(Exporter::Kind::home, "en", blocker / "x.pdf", caller.get(),
                     [&](std::optional<Exporter::Result>) { called = true; });
    caller.reset();
    finishBackgroundWork();
    EXPECT_FALSE(called);
    EXPECT_TRUE(store.lastError());
}

// The book's pages this user cannot read were left out of the book it
// read: an export would print a book without them. It is refused, naming
// the folder and why, and nothing is written.
TEST_F(BookStoreAI, AnExportOfABookThisUserCannotReadWholeIsRefused) {
    if (testing::ranAsAnotherUser())
        return;
    const fs::path pages = store.session().root() / "pages";
    fs::permissions(pages, fs::perms::none);
    std::optional<std::optional<Exporter::Result>> result;
    fs::path pdf = fs::temp_directory_path() / "out" / "book.pdf";
    store.exportBook(Exporter::Kind::home, "en", pdf, &store,
                     [&](std::optional<Exporter::Result> value) { result = value; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    fs::permissions(pages, fs::perms::owner_all);
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(store.lastError(),
              "The book's folder pages cannot be read (Permission denied), so the "
              "book cannot be read whole. Let this user read it (or move it out "
              "of the book folder) and try again.");
    EXPECT_FALSE(fs::exists(pdf));
}

// Text typed before a long job starts goes into the book first.
TEST_F(BookStoreAI, TypedTextIsCommittedBeforeALongJobStarts) {
    world.claudeAnswering("Fine.");
    codexDrawing(world);
    const std::vector<std::function<void()>> jobs = {
        [&] { store.ask("Anything to change?"); },
        [&] { store.makePicture(PictureJob::newPicture(), page2, false); },
        [&] { store.makeEditions({"de"}); },
        [&] {
            store.exportBook(Exporter::Kind::home, "fr", fs::temp_directory_path() / "b.pdf",
                             &store, [](std::optional<Exporter::Result>) {});
        },
    };
    int n = 0;
    for (const auto &job : jobs) {
        store.setLang("fr");
        std::string typed = "Texte " + std::to_string(++n);
        store.draftText(page2, "text1", typed);
        job();
        EXPECT_EQ(textOf(store.book(), page2, "fr"), typed) << n;
        EXPECT_EQ(store.versions().front().message, "Page 2: edited the French text") << n;
        ASSERT_TRUE(waitUntil([&] { return jobsDone(); }));
        finishBackgroundWork();
    }
}

// A `claude` that answers `reply` only once the test lets it, so that the
// author can go on editing while it works.
class HeldAnswer {
  public:
    HeldAnswer(FakeAIWorld &world, const std::string &reply) : go_(world.records() / "go") {
        fs::path canned = world.cannedFile("held", claudeJSON(reply));
        world.writeTool("claude", "cat > /dev/null\nwhile [ ! -f '" + go_.string() +
                                      "' ]; do sleep 0.05; done\ncat '" + canned.string() + "'");
    }
    void release() const { testing::writeFile(go_, "go"); }

  private:
    fs::path go_;
};

const std::string shortened = "Shortened.\n```plumet\ntext 2 text1 en <<<\nA seed.\n>>>\n```";

// The author goes on typing a page's text while the AI works, however long
// it takes: the words typed still wait for their pause when the answer
// lands.
class KeepsTyping {
  public:
    KeepsTyping(BookStore &store, const std::string &page, const std::string &text) {
        store.draftText(page, "text1", text);
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this, &store, page, text] {
            if (!store.busy()) {
                timer_.stop();
                return;
            }
            store.draftText(page, "text1", text);
        });
        timer_.start();
    }

  private:
    QTimer timer_;
};

// Text typed while the AI works, committed after its pause or still waiting
// for it when the answer comes, stays in the book with the answer's change.
TEST_F(BookStoreAI, TextTypedDuringARequestIsKeptWithTheAnswer) {
    for (bool paused : {true, false}) {
        HeldAnswer claude(world, shortened);
        std::string page3 = store.book().order.at(2);
        std::string typed = textOf(store.book(), page3, "en") + (paused ? " EPSILON" : " ZETA");
        store.ask("Make page 2 shorter.");
        std::optional<KeepsTyping> typing;
        if (paused) {
            store.draftText(page3, "text1", typed);
            store.commitPendingText();
        } else {
            typing.emplace(store, page3, typed);
        }
        claude.release();
        ASSERT_TRUE(
            waitUntil([&] { return jobsDone() && store.chat().back().who == ChatItem::Who::ai; }));
        for (const Book &book : {store.book(), BookIO::load(example.root())}) {
            EXPECT_EQ(textOf(book, page2, "en"), "A seed.") << paused;
            EXPECT_EQ(textOf(book, page3, "en"), typed) << paused;
        }
        std::vector<std::string> versions = testing::messages(store.versions());
        ASSERT_GE(versions.size(), 2u);
        EXPECT_EQ(versions[0], "Claude: Make page 2 shorter.") << paused;
        EXPECT_EQ(versions[1], "Page 3: edited the English text") << paused;
        EXPECT_EQ(store.chat().back().version, store.versions().front().id) << paused;
        EXPECT_EQ(store.lastError(), std::nullopt);
        fs::remove(world.records() / "go");
        finishBackgroundWork();
        store.run(std::vector<ParsedCommand>{BookStore::command("text", {page2, "text1", "en"},
                                                                "Back again.")},
                  "Page 2 back");
    }
}

// An answer lands while the author types on another page: that page stays
// selected while the keyboard is in one of its texts or typed words still
// wait for their pause; with nothing typed, the answer's page is shown.
TEST_F(BookStoreAI, AnAnswerLeavesThePageTheAuthorTypesOn) {
    const std::string page3 = store.book().order.at(2);
    struct Case {
        const char *name;
        std::function<void()> meanwhile;
        std::string selected;
    };
    std::optional<KeepsTyping> typing;
    const Case cases[] = {
        {"the keyboard in the page's text", [&] { store.setTypingOnPage(true); }, page3},
        {"typed words waiting for their pause",
         [&] { typing.emplace(store, page3, "Typed while the answer came."); }, page3},
        {"nothing typed", [] {}, page2},
    };
    for (const Case &c : cases) {
        HeldAnswer claude(world, shortened);
        store.setSelection(page3);
        store.ask("Make page 2 shorter.");
        c.meanwhile();
        claude.release();
        ASSERT_TRUE(waitUntil([&] {
            return jobsDone() && store.chat().back().who == ChatItem::Who::ai;
        })) << c.name;
        EXPECT_EQ(textOf(store.book(), page2, "en"), "A seed.") << c.name;
        EXPECT_EQ(store.selection(), c.selected) << c.name;
        typing.reset();
        store.setTypingOnPage(false);
        fs::remove(world.records() / "go");
        finishBackgroundWork();
        store.run(std::vector<ParsedCommand>{BookStore::command("text", {page2, "text1", "en"},
                                                                "Back again.")},
                  "Page 2 back");
    }
    EXPECT_EQ(textOf(store.book(), page3, "en"), "Typed while the answer came.");
}

// The author changed the book so that the answer no longer fits it: nothing
// of the answer is saved, the chat keeps the answer and says why.
TEST_F(BookStoreAI, AnAnswerThatNoLongerAppliesIsNotSaved) {
    struct Case {
        std::string name;
        std::string reply;
        std::function<void()> meanwhile;
        std::string why;
    };
    const Case cases[] = {
        {"its page deleted", "Done.\n```plumet\ntext 3 text1 en <<<\nLate.\n>>>\n```",
         [&] { store.deletePage(store.book().order.at(2)); },
         "The book changed meanwhile, and \"text 3 text1 en\" no longer applies to it: No page "
         "\""},
        {"its text typed in", shortened,
         [&] {
             store.draftText(page2, "text1", "Mine, all mine.");
             store.commitPendingText();
         },
         "It changes page 2's English text, which was changed meanwhile."},
    };
    for (const Case &c : cases) {
        HeldAnswer claude(world, c.reply);
        store.ask("Change it.");
        c.meanwhile();
        Book edited = store.book();
        std::size_t versions = store.versions().size();
        claude.release();
        ASSERT_TRUE(waitUntil([&] {
            return jobsDone() && store.chat().back().who == ChatItem::Who::app;
        })) << c.name;
        EXPECT_EQ(store.book(), edited) << c.name;
        EXPECT_EQ(BookIO::load(example.root()), edited) << c.name;
        EXPECT_EQ(store.versions().size(), versions) << c.name;
        const std::vector<ChatItem> &chat = store.chat();
        ASSERT_GE(chat.size(), 3u);
        EXPECT_EQ(chat[chat.size() - 2].who, ChatItem::Who::ai) << c.name;
        EXPECT_FALSE(chat[chat.size() - 2].commands.empty()) << "the answer stays in the chat";
        EXPECT_EQ(chat[chat.size() - 2].version, std::nullopt) << c.name;
        EXPECT_THAT(chat.back().text, ::testing::StartsWith("This answer was not saved. " + c.why))
            << c.name;
        EXPECT_THAT(chat.back().text,
                    ::testing::EndsWith(" Ask again to make the change in the book as it is now."));
        EXPECT_EQ(store.lastError(), std::nullopt) << c.name;
        fs::remove(world.records() / "go");
        finishBackgroundWork();
    }
}

// A new edition made while the author edits: the edition goes on top of the
// edits; where an edit took a page it translated, it is not saved.
TEST_F(BookStoreAI, AnEditionMadeDuringEditsKeepsThem) {
    const std::string spanish = "```plumet\ntitle es <<<Una semilla>>>\ntext 1 text1 es "
                                "<<<Uno.>>>\ntext 2 text1 es <<<Dos.>>>\ntext 3 text1 es "
                                "<<<Tres.>>>\n```";
    HeldAnswer claude(world, spanish);
    store.makeEditions({"es"});
    store.draftText(page2, "text1", "Typed while Spanish was made.");
    store.commitPendingText();
    claude.release();
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }));
    for (const Book &book : {store.book(), BookIO::load(example.root())}) {
        EXPECT_EQ(textOf(book, page2, "en"), "Typed while Spanish was made.");
        EXPECT_EQ(textOf(book, page2, "es"), "Dos.");
        EXPECT_EQ(book.languages, (std::vector<std::string>{"en", "fr", "es"}));
    }
    EXPECT_THAT(testing::messages(store.versions()),
                ElementsAre("Spanish edition by Claude", "Page 2: edited the English text",
                            "Start of history"));
    // Page 2 was translated from its text as it was before.
    EXPECT_EQ(store.chat().back().text, "Spanish edition is ready. Page 2 changed while it was "
                                        "made and may need translating again.");

    // German, while the author deletes a page it translates.
    finishBackgroundWork();
    fs::remove(world.records() / "go");
    HeldAnswer german(world, "```plumet\ntext 1 text1 de <<<Eins.>>>\ntext 2 text1 de "
                             "<<<Zwei.>>>\ntext 3 text1 de <<<Drei.>>>\n```");
    store.makeEditions({"de"});
    store.deletePage(store.book().order.at(2));
    Book edited = store.book();
    german.release();
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }));
    EXPECT_EQ(store.book(), edited);
    EXPECT_EQ(BookIO::load(example.root()), edited);
    EXPECT_EQ(store.versions().front().message, "Deleted page 3");
    EXPECT_THAT(store.chat().back().text,
                ::testing::StartsWith("German edition was not saved. The book changed meanwhile, "
                                      "and \"text 3 text1 de\" no longer applies to it: "));
}

// The edition is translated from the book as it was asked for: the pages
// whose main text the author changed meanwhile are named, in reading order;
// a change in another edition is not one of them.
TEST_F(BookStoreAI, AReadyEditionNamesThePagesChangedWhileItWasMade) {
    struct Case {
        std::string lang;
        std::vector<std::pair<std::size_t, std::string>> typed; // page number, edition
        std::string ready;
    };
    const Case cases[] = {
        {"es", {}, "Spanish edition is ready."},
        {"de", {{2, "fr"}}, "German edition is ready."},
        {"it",
         {{3, "en"}},
         "Italian edition is ready. Page 3 changed while it was made and may need translating "
         "again."},
        {"pt",
         {{3, "en"}, {1, "en"}},
         "Portuguese edition is ready. Pages 1 and 3 changed while it was made and may need "
         "translating again."},
        {"nl",
         {{2, "en"}, {3, "en"}, {1, "en"}},
         "Dutch edition is ready. Pages 1, 2 and 3 changed while it was made and may need "
         "translating again."},
    };
    for (const Case &c : cases) {
        std::string reply = "```plumet\n";
        for (int n = 1; n <= 3; ++n)
            reply += "text " + std::to_string(n) + " text1 " + c.lang + " <<<" + c.lang + ".>>>\n";
        HeldAnswer claude(world, reply + "```");
        store.makeEditions({c.lang});
        for (const auto &[number, lang] : c.typed) {
            store.setLang(lang);
            store.draftText(store.book().order.at(number - 1), "text1",
                            "Typed for " + c.lang + " in " + lang);
        }
        store.setLang("en");
        claude.release();
        ASSERT_TRUE(waitUntil([&] { return jobsDone(); })) << c.lang;
        EXPECT_EQ(store.versions().front().message,
                  LanguageNames::name(c.lang) + " edition by Claude");
        EXPECT_EQ(store.chat().back().text, c.ready);
        fs::remove(world.records() / "go");
        finishBackgroundWork();
    }
}

// A new edition whose version cannot be written is told as a failure, and
// never as ready.
TEST_F(BookStoreAI, AnEditionThatCannotBeSavedIsNotReady) {
    HeldAnswer claude(world, "```plumet\ntitle es <<<Una semilla>>>\ntext 1 text1 es "
                             "<<<Uno.>>>\ntext 2 text1 es <<<Dos.>>>\ntext 3 text1 es "
                             "<<<Tres.>>>\n```");
    store.makeEditions({"es"});
    // A file where the change's private folder goes: the change cannot note
    // itself, so nothing may be written.
    const fs::path privateFolder = HistoryFactory::open(example.root(), true)->privateFolder();
    fs::remove_all(privateFolder);
    testing::writeFile(privateFolder, "in the way");
    Book before = store.book();
    claude.release();
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }));
    EXPECT_EQ(BookIO::load(example.root()), before);
    EXPECT_EQ(store.versions().front().message, "Start of history");
    ASSERT_TRUE(store.lastError());
    EXPECT_THAT(*store.lastError(), HasSubstr("Cannot write the book"));
    for (const ChatItem &item : store.chat())
        EXPECT_THAT(item.text, ::testing::Not(HasSubstr("is ready")));
}

// A window closed while its store's work runs: the answer, the check and
// the pictures' analyses end in the background and change nothing after.
TEST(BookStoreClosed, WorkThatEndsAfterTheStoreChangesNothing) {
    FakeAIWorld world;
    ScriptedAITool claude(world, "claude", {"```plumet\ntext 2 text1 en <<<\nLate.\n>>>\n```"});
    ExampleBook example(3);
    Book before;
    {
        BookStore store(example.open());
        before = store.book();
        store.ask("Shorten page 2.");
        EXPECT_TRUE(store.checking());
        EXPECT_EQ(store.busy(), "Claude is working…");
    }
    finishBackgroundWork();
    EXPECT_GE(claude.runs(), 1) << "the request itself ran to its end";
    EXPECT_EQ(BookIO::load(example.root()), before);
    BookSession reopened = example.open();
    EXPECT_EQ(reopened.history().log(10).size(), 1u) << "no version after the store went";
}

// Two stores on one book folder (two windows of the book, twik in a
// terminal): the answer that comes to one is made on top of what the other
// saved meanwhile.
TEST(BookStoreTwoStores, AnAnswerKeepsWhatAnotherStoreSavedMeanwhile) {
    FakeAIWorld world;
    HeldAnswer claude(world, shortened);
    ExampleBook example(3);
    BookStore asking(example.open());
    BookStore typing(example.open());
    std::string page2 = asking.book().order.at(1);
    std::string page3 = asking.book().order.at(2);
    asking.ask("Make page 2 shorter.");
    typing.draftText(page3, "text1", "Typed in the other window.");
    typing.commitPendingText();
    claude.release();
    ASSERT_TRUE(waitUntil([&] { return !asking.busy(); }));
    Book saved = BookIO::load(example.root());
    EXPECT_EQ(textOf(saved, page2, "en"), "A seed.");
    EXPECT_EQ(textOf(saved, page3, "en"), "Typed in the other window.");
    EXPECT_EQ(asking.book(), saved);
    EXPECT_EQ(asking.lastError(), std::nullopt);
    EXPECT_THAT(testing::messages(example.open().history().log(10)),
                ElementsAre("Claude: Make page 2 shorter.", "Page 3: edited the English text",
                            "Start of history"));
    finishBackgroundWork();
}

// The application quits with an AI tool still working: the tool and what it
// started end with it. The test runs itself a second time, as the helper
// that asks and quits, in a process of its own.
TEST(BookStoreQuit, NoAIToolOutlivesTheApplication) {
    if (const char *pidFile = std::getenv("PLUMET_TEST_TOOL_PID_FILE")) {
        FakeAIWorld world;
        world.writeTool("claude", std::string("echo $$ > '") + pidFile + "'\nsleep 3600 &\nwait");
        ExampleBook example(1);
        BookStore store(example.open());
        store.ask("Take your time.");
        ASSERT_TRUE(waitUntil([&] { return fs::exists(pidFile); }));
        return; // the store goes, then the application: the tool must end with it
    }

    fs::path pidFile = fs::temp_directory_path() / "tool.pid";
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PLUMET_TEST_TOOL_PID_FILE", QString::fromStdString(pidFile.string()));
    helper.setProcessEnvironment(environment);
    helper.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=BookStoreQuit.NoAIToolOutlivesTheApplication"});
    // The tool sleeps for an hour: the application that waited for it would
    // outlast the test.
    ASSERT_TRUE(helper.waitForFinished(testing::patientMilliseconds())) << "it waited for the tool";
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAll().toStdString();
    ASSERT_TRUE(fs::exists(pidFile));
    pid_t tool = std::stoi(testing::readFile(pidFile));
    // Ended, it is gone once reaped, however busy the machine.
    bool gone = false;
    for (auto until = testing::testDeadline(); !gone && testing::TestClock::now() < until;) {
        gone = ::kill(tool, 0) != 0 && errno == ESRCH;
        if (!gone)
            std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(gone) << "the AI tool outlived the application";
    if (!gone)
        ::kill(-tool, SIGKILL);
}

} // namespace
} // namespace plumet
