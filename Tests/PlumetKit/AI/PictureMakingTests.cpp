/*
 * Checks AITools::makePicture and the PictureMaking jobs built on it. makePicture sends a prompt
 * to the codex tool and returns the newest picture file found under the home folder's
 * .codex/generated_images. PictureMaking builds the prompt and the references for a page's picture
 * job and copies the result into the book. codexDrawing writes a fake codex: it saves its input,
 * runs the given shell lines in that folder as its drawing, and may write an answer. failure turns
 * an AIError into its message. The job tests use pictureBook, three pages where the first two
 * share one two-page picture.
 */
#include "AI/AIError.hpp"
#include "AI/AITools.hpp"
#include "AI/PictureMaking.hpp"

#include "Support/FakeAITools.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeAIWorld;

// The prompt is opening, then referenceSentence only when pictures are attached, then closing,
// then the caller's description, as the first two tests check.
const std::string opening =
    "Use your image generation tool to create exactly one image as described below. ";
const std::string referenceSentence =
    "The attached image(s) are references: match their art style, characters and colours "
    "exactly; when told to edit an attached picture, keep everything else in it unchanged.";
const std::string closing = "\nDo not write or run any code and do not create files yourself; "
                            "just generate the image, then reply with one short sentence.\n\n";

// A `codex` that answers and, while it works, runs `drawing` (shell lines)
// in its generated-images folder, $G.
void codexDrawing(FakeAIWorld &world, const std::string &drawing, bool answers = true) {
    // The script starts with FakeAIWorld's lastMessageFile() text, saves standard input to
    // $R.stdin, creates $G under the fake home and then runs the drawing lines.
    std::string body = FakeAIWorld::lastMessageFile() + "cat > \"$R.stdin\"\nG=\"$HOME/" +
                       ".codex/generated_images\"\nmkdir -p \"$G\"\n" + drawing + "\n";
    // Without the answer line the tool leaves a picture but no reply, which the Failures test
    // uses.
    if (answers)
        body += "echo 'Here is your picture.' > \"$out\"\n";
    world.writeTool("codex", body);
}

fs::path generated(const FakeAIWorld &world) { return world.home() / ".codex/generated_images"; }

// Asks for "A fox." with a 20-second limit; "<no error>" on success keeps a mismatch readable in
// the expectation.
std::string failure(const std::vector<fs::path> &references = {}) {
    try {
        AITools::makePicture("A fox.", references, 20s);
        return "<no error>";
    } catch (const AIError &error) {
        return error.message();
    }
}

TEST(PictureMaking, PromptWithoutReferencesAndTheLaterOfTwoPictures) {
    FakeAIWorld world;
    // second.webp is dated one second ahead of now, so it is the later picture even when both
    // files are written in the same second, and makePicture must return it.
    codexDrawing(world, "echo 1 > \"$G/first.png\"\n"
                        "echo 2 > \"$G/second.webp\"\n"
                        "touch -d \"@$(( $(date +%s) + 1 ))\" \"$G/second.webp\"");
    auto picture = AITools::makePicture("A fox in the snow.", {}, 20s);
    EXPECT_EQ(picture, generated(world) / "second.webp");
    EXPECT_EQ(world.input("codex"), opening + closing + "A fox in the snow.");
    auto arguments = world.arguments("codex");
    // With no references there are no "-i" arguments at all.
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "-i"), 0);
    EXPECT_TRUE(fs::exists(picture)) << "the picture stays where the tool put it";
}

TEST(PictureMaking, PromptWithReferencesAttachesThem) {
    FakeAIWorld world;
    codexDrawing(world, "echo 1 > \"$G/fox.png\"");
    std::vector<fs::path> references{world.root() / "p01.jpg", world.root() / "p02.png"};
    EXPECT_EQ(AITools::makePicture("Edit: add a hat.", references, 20s),
              generated(world) / "fox.png");
    EXPECT_EQ(world.input("codex"), opening + referenceSentence + closing + "Edit: add a hat.");
    auto arguments = world.arguments("codex");
    // Each reference follows its own "-i", in the given order, and they come last before the final
    // "-".
    ASSERT_GE(arguments.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(arguments.end() - 5, arguments.end()),
              (std::vector<std::string>{"-i", references[0].string(), "-i", references[1].string(),
                                        "-"}));
}

TEST(PictureMaking, OnlyNewPictureFilesAnywhereBelowTheFolderCount) {
    FakeAIWorld world;
    // FOX.PNG counts despite its upper-case extension and its hidden, nested folder. fox.gif,
    // notes.txt and the folder named folder.png are all dated later but are passed over. So a .gif
    // file, a text file and a directory with a picture name are not pictures here.
    codexDrawing(world, "mkdir -p \"$G/.session/deep\"\n"
                        "echo a > \"$G/.session/deep/FOX.PNG\"\n"
                        "echo b > \"$G/fox.gif\"\n"
                        "echo c > \"$G/notes.txt\"\n"
                        "touch -d \"@$(( $(date +%s) + 5 ))\" \"$G/fox.gif\" \"$G/notes.txt\"\n"
                        "mkdir -p \"$G/folder.png\"\n"
                        "touch -d \"@$(( $(date +%s) + 5 ))\" \"$G/folder.png\"");
    EXPECT_EQ(AITools::makePicture("A fox.", {}, 20s), generated(world) / ".session/deep/FOX.PNG");
}

TEST(PictureMaking, PicturesFromBeforeTheRequest) {
    struct Case {
        const char *name;
        std::chrono::seconds age;
        bool counts;
    };
    // A picture dated one second before the request still counts as new; one dated three seconds
    // before does not.
    const Case cases[] = {{"one second before the start", 1s, true},
                          {"three seconds before the start", 3s, false}};
    for (const auto &c : cases) {
        FakeAIWorld world;
        auto old = generated(world) / "old.jpg";
        testing::writeFile(old, "old");
        // The old picture is backdated by the case's age before the request starts, and the
        // drawing lines are empty, so only it can be found.
        fs::last_write_time(old, fs::file_time_type::clock::now() - c.age);
        codexDrawing(world, "");
        if (c.counts)
            EXPECT_EQ(AITools::makePicture("A fox.", {}, 20s), old) << c.name;
        else
            EXPECT_EQ(failure(), "ChatGPT did not make a picture this time. Try again, or use the "
                                 "prompt in the ChatGPT app and drop the picture on the page.")
                << c.name;
    }
}

TEST(PictureMaking, Failures) {
    FakeAIWorld world;
    // codexAnswering replies, but no generated-images folder exists, so there is no picture to
    // return.
    world.codexAnswering("I could not draw that.");
    EXPECT_EQ(failure(), "ChatGPT did not make a picture this time. Try again, or use the prompt "
                         "in the ChatGPT app and drop the picture on the page.")
        << "no generated-images folder at all";

    codexDrawing(world, "echo 1 > \"$G/fox.png\"\necho 'stream ended' >&2", false);
    // A picture with no answer still fails, and the message carries what the tool wrote on
    // standard error.
    EXPECT_EQ(failure(), "ChatGPT gave no answer: stream ended") << "a picture but no answer";

    // With codex removed and only claude answering, makePicture still reports ChatGPT as missing;
    // this is skipped when a real tool is installed, since that tool could be found instead.
    fs::remove(world.bin() / "codex");
    world.claudeAnswering("I only write.");
    if (testing::realAIToolInstalled())
        return;
    EXPECT_EQ(failure(), "ChatGPT is not installed on this computer.")
        << "pictures are ChatGPT's whoever writes the text";
}

// A book of three pages in the folder `root`: pages 1 and 2 show the halves of
// one two-page picture (their files under "art", so the book has no "images"
// folder yet), page 3 has none.
Book pictureBook(const fs::path &root) {
    // The pictures sit under "art", so bringing a picture into the book has to create "images"
    // itself.
    testing::writeFile(root / "art/left.png", "left");
    testing::writeFile(root / "art/right.png", "right");
    Book book;
    book.languages = {"en", "fr"};
    book.order = {"p01", "p02", "p03"};
    book.pages.insert_or_assign(
        "p01", Page{.id = "p01", .image = "art/left.png", .spread = SpreadSide::left});
    book.pages.insert_or_assign(
        "p02", Page{.id = "p02", .image = "art/right.png", .spread = SpreadSide::right});
    book.pages.insert_or_assign("p03", Page{.id = "p03"});
    return book;
}

TEST(PictureJob, EachJobAsksForItsPictureAndBringsItIntoTheBook) {
    struct Case {
        PictureJob job;
        std::string page;
        bool forEditionOnly;
        std::vector<std::string> references; // under "art"
        std::string promptPart;
        std::string windowMessage;
        std::string toolMessage;
    };
    // The new picture for p03, which has none, attaches both halves of the spread on pages 1 and
    // 2. The clean job on p02 attaches only that page's picture and is for the fr edition only.
    // The edit on p01 attaches its own picture.
    const Case cases[] = {
        {PictureJob::newPicture(),
         "p03",
         false,
         {"left.png", "right.png"},
         "Children's picture-book illustration for page 3",
         "Page 3: new picture by ChatGPT",
         "Page 3: new picture"},
        {PictureJob::clean(),
         "p02",
         true,
         {"right.png"},
         "so it is a clean illustration. Keep the characters, style, colours and composition "
         "identical. ",
         "Page 2: clean picture by ChatGPT",
         "Page 2: clean picture (fr)"},
        {PictureJob::edit("add a hat"),
         "p01",
         false,
         {"left.png"},
         "Edit the attached illustration: add a hat. Keep everything else exactly the same",
         "Page 1: picture edited by ChatGPT",
         "Page 1: new picture"},
    };
    for (const Case &c : cases) {
        FakeAIWorld world;
        fs::path root = world.root() / "book";
        Book book = pictureBook(root);
        const Page &page = book.pages.at(c.page);
        codexDrawing(world, "echo made > \"$G/new.png\"");
        std::vector<std::string> told;
        // forEditionOnly marks the picture as belonging to the given language's edition only;
        // progress collects each line the job reports.
        PictureMaking::MadePicture made = PictureMaking::make(
            book, root, page, "fr", c.job,
            {.forEditionOnly = c.forEditionOnly,
             .progress = [&told](const std::string &text) { told.push_back(text); }});

        // The file is named from the page, the language and a number, with a .png extension, and
        // it holds what the tool drew, copied under images.
        EXPECT_THAT(made.fileName, ::testing::MatchesRegex(c.page + "-fr-[0-9]+\\.png"));
        EXPECT_EQ(testing::readFile(root / "images" / made.fileName), "made\n") << c.page;
        EXPECT_EQ(made.script,
                  "image " + c.page + " images/" + made.fileName + (c.forEditionOnly ? " fr" : ""));
        EXPECT_EQ(told, std::vector<std::string>{"asking ChatGPT for a picture (about a minute)"});
        std::string input = world.input("codex");
        EXPECT_THAT(input, ::testing::HasSubstr(c.promptPart)) << c.page;
        // Only a clean or edit job asks again for the wide format.
        EXPECT_EQ(input.ends_with(" Keep the wide 2:1 format."),
                  c.job.kind != PictureJob::Kind::newPicture)
            << c.page;
        std::vector<std::string> attached;
        auto arguments = world.arguments("codex");
        // The file name after each "-i" is collected in order, to compare with the expected
        // references.
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == "-i")
                attached.push_back(fs::path(arguments[i + 1]).filename().string());
        }
        EXPECT_EQ(attached, c.references) << c.page;
        // The window wording names ChatGPT; the command-line wording does not, and adds the
        // language only for the edition-only clean job.
        EXPECT_EQ(
            PictureMaking::versionMessage(book, page, "fr", c.job, PictureMaking::Wording::window),
            c.windowMessage);
        EXPECT_EQ(PictureMaking::versionMessage(book, page, "fr", c.job,
                                                PictureMaking::Wording::commandLine),
                  c.toolMessage);
    }
}

// Made outside the book, the picture waits in the given folder under the
// name it gets in "images", and the book folder is left as it was, so that
// the command that brings it in records it with its own version.
TEST(PictureJob, MadeOutsideTheBookLeavesTheBookAsItWas) {
    FakeAIWorld world;
    fs::path root = world.root() / "book";
    Book book = pictureBook(root);
    codexDrawing(world, "echo made > \"$G/new.png\"");
    auto listing = [&] {
        std::vector<std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(root))
            files.push_back(fs::relative(entry.path(), root).string());
        std::sort(files.begin(), files.end());
        return files;
    };
    // Every path under the book folder is listed before and after, to show that makeOutside adds
    // or changes nothing there.
    std::vector<std::string> before = listing();
    fs::path folder = world.root() / "waiting";
    fs::create_directories(folder);

    fs::path made = PictureMaking::makeOutside(book, root, book.pages.at("p02"), "fr",
                                               PictureJob::clean(), folder);
    EXPECT_EQ(made.parent_path(), folder);
    EXPECT_THAT(made.filename().string(), ::testing::MatchesRegex("p02-fr-[0-9]+\\.png"));
    EXPECT_EQ(testing::readFile(made), "made\n");
    EXPECT_EQ(listing(), before);
}

TEST(PictureJob, RefusesBeforeAskingChatGPT) {
    FakeAIWorld world;
    fs::path root = world.root() / "book";
    Book book = pictureBook(root);
    codexDrawing(world, "echo made > \"$G/new.png\"");
    // A NoPictureError message gets a "no picture: " prefix, so the two kinds of refusal can be
    // told apart in the expectations.
    auto failure = [&](const std::string &page, const std::string &lang, const PictureJob &job) {
        try {
            PictureMaking::make(book, root, book.pages.at(page), lang, job);
            return std::string("<no error>");
        } catch (const PictureMaking::NoPictureError &error) {
            return "no picture: " + error.message();
        } catch (const AIError &error) {
            return error.message();
        }
    };
    // Clean and edit jobs both need a picture already on the page; p03 has none.
    EXPECT_EQ(failure("p03", "en", PictureJob::clean()),
              "no picture: This page has no picture yet.");
    EXPECT_EQ(failure("p03", "en", PictureJob::edit("add a hat")),
              "no picture: This page has no picture yet.");
    // A language value holding path characters is refused as not being a language code.
    EXPECT_EQ(failure("p01", "../x", PictureJob::newPicture()), "\"../x\" is not a language code.");
    // None of the refusals ran codex (it left no argument record), and no images folder was
    // created.
    EXPECT_FALSE(fs::exists(world.records() / "codex.args")) << "ChatGPT was never asked";
    EXPECT_FALSE(fs::exists(root / "images"));
}

// A job that fails is told with which job it was, on which page, and what
// came back from ChatGPT: nothing, or what its tool wrote.
TEST(PictureJob, AFailedJobIsToldWithWhichItWasAndWhatCameBack) {
    struct Case {
        PictureJob job;
        std::string page;
        std::string written; // by the tool, on its error stream
        std::string told;
    };
    const Case cases[] = {
        {PictureJob::newPicture(), "p03", "",
         "Page 3: the new picture was not made. ChatGPT gave no answer and wrote nothing."},
        {PictureJob::clean(), "p02", "stream disconnected before completion",
         "Page 2: the clean picture was not made. ChatGPT gave no answer: stream disconnected "
         "before completion"},
        {PictureJob::edit("add a hat"), "p01", "",
         "Page 1: the edited picture was not made. ChatGPT gave no answer and wrote nothing."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told);
        FakeAIWorld world;
        fs::path root = world.root() / "book";
        Book book = pictureBook(root);
        const Page &page = book.pages.at(c.page);
        // This codex discards its input, writes the case's text on standard error and exits 1
        // without drawing anything.
        world.writeTool("codex", "cat > /dev/null\nprintf '%s' '" + c.written + "' >&2\nexit 1");
        try {
            PictureMaking::make(book, root, page, "fr", c.job);
            ADD_FAILURE() << "made";
        } catch (const AIError &error) {
            // failureMessage puts the page number and the job's wording in front of the error text
            // that came back.
            EXPECT_EQ(PictureMaking::failureMessage(book, page, c.job, error.message()), c.told);
        }
    }
    FakeAIWorld world;
    Book book = pictureBook(world.root() / "book");
    // With an empty error text only the leading sentence remains.
    EXPECT_EQ(
        PictureMaking::failureMessage(book, book.pages.at("p03"), PictureJob::newPicture(), ""),
        "Page 3: the new picture was not made.");
}

} // namespace
} // namespace plumet
