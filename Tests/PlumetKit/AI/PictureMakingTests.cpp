#include "AI/AIError.hpp"
#include "AI/AITools.hpp"

#include "Support/FakeAITools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeAIWorld;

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
    std::string body = FakeAIWorld::lastMessageFile() + "cat > \"$R.stdin\"\nG=\"$HOME/" +
                       ".codex/generated_images\"\nmkdir -p \"$G\"\n" + drawing + "\n";
    if (answers)
        body += "echo 'Here is your picture.' > \"$out\"\n";
    world.writeTool("codex", body);
}

fs::path generated(const FakeAIWorld &world) { return world.home() / ".codex/generated_images"; }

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
    codexDrawing(world, "echo 1 > \"$G/first.png\"\n"
                        "echo 2 > \"$G/second.webp\"\n"
                        "touch -d \"@$(( $(date +%s) + 1 ))\" \"$G/second.webp\"");
    auto picture = AITools::makePicture("A fox in the snow.", {}, 20s);
    EXPECT_EQ(picture, generated(world) / "second.webp");
    EXPECT_EQ(world.input("codex"), opening + closing + "A fox in the snow.");
    auto arguments = world.arguments("codex");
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
    ASSERT_GE(arguments.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(arguments.end() - 5, arguments.end()),
              (std::vector<std::string>{"-i", references[0].string(), "-i", references[1].string(),
                                        "-"}));
}

TEST(PictureMaking, OnlyNewPictureFilesAnywhereBelowTheFolderCount) {
    FakeAIWorld world;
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
    const Case cases[] = {{"one second before the start", 1s, true},
                          {"three seconds before the start", 3s, false}};
    for (const auto &c : cases) {
        FakeAIWorld world;
        auto old = generated(world) / "old.jpg";
        testing::writeFile(old, "old");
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
    world.codexAnswering("I could not draw that.");
    EXPECT_EQ(failure(), "ChatGPT did not make a picture this time. Try again, or use the prompt "
                         "in the ChatGPT app and drop the picture on the page.")
        << "no generated-images folder at all";

    codexDrawing(world, "echo 1 > \"$G/fox.png\"\necho 'stream ended' >&2", false);
    EXPECT_EQ(failure(), "ChatGPT gave no answer: stream ended") << "a picture but no answer";

    fs::remove(world.bin() / "codex");
    world.claudeAnswering("I only write.");
    if (testing::realAIToolInstalled())
        return;
    EXPECT_EQ(failure(), "ChatGPT is not installed on this computer.")
        << "pictures are ChatGPT's whoever writes the text";
}

} // namespace
} // namespace plumet
