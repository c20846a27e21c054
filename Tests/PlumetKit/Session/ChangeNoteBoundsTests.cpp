// A change note is followed only when no book in it is beyond any picture
// book: neither the one its old bytes keep nor the one that putting it back
// leaves in the folder. The note of a real save of the largest book is still
// written and followed.
#include "History/ChangeJournal.hpp"

#include "Model/CommandError.hpp"
#include "Platform/FileSystem.hpp"
#include "Platform/Hash.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/History/NoteText.hpp"
#include "PlumetKit/Session/SessionFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ChangeNoteBounds : public testing::SessionOnEitherHistory {
  protected:
    fs::path root() const { return folder_.path(); }

    std::size_t pageFiles() const {
        std::size_t count = 0;
        for (const auto &entry : fs::directory_iterator(root() / "pages"))
            count += entry.path().extension() == ".yaml";
        return count;
    }

    std::size_t pageBytes() const {
        std::size_t bytes = 0;
        for (const auto &entry : fs::directory_iterator(root() / "pages"))
            bytes += fs::file_size(entry.path());
        return bytes;
    }

    // Page files beside the book's own, "template: top" each.
    void addPageFiles(std::size_t count) {
        for (std::size_t n = 0; n < count; ++n)
            std::ofstream((root() / "pages" / "x") += std::to_string(n) + ".yaml")
                << "template: top\n";
    }
};

INSTANTIATE_TEST_SUITE_P(BackEnds, ChangeNoteBounds, ::testing::Values("git", "built-in"),
                         testing::historyName);

// A page file of `size` bytes that reads as a page.
std::string pageOf(std::size_t size) {
    std::string page = "template: top\n#";
    page.append(size - page.size() - 1, 'x');
    return page + "\n";
}

// A save that rewrites every page of the largest book: as many page files
// as a book has, as much text as a book holds, the old bytes of each kept.
// Stopped after its first three pages, it is put back; a page more, or a
// byte more, and no writer could have made it.
TEST_P(ChangeNoteBounds, TheNoteOfASaveOfTheLargestBookIsWrittenAndFollowed) {
    auto session = makeBook();
    const std::string rewritten = "template: bottom\n";
    ChangeNote save;
    std::size_t left = BookIO::largestPages;
    for (std::size_t n = 0; n < BookIO::mostPages; ++n) {
        std::size_t size = left / (BookIO::mostPages - n);
        left -= size;
        save.files.push_back(
            {"pages/q" + std::to_string(n) + ".yaml", pageOf(size), Hash::sha256Hex(rewritten)});
    }
    ChangeJournal::write(session.history(), save);
    for (std::size_t n = 0; n < 3; ++n)
        testing::writeFile(root() / save.files[n].path, rewritten);

    ChangeJournal::Recovery recovery = ChangeJournal::recover(session.history(), root());
    EXPECT_TRUE(recovery.followed);
    EXPECT_EQ(recovery.setAside, std::nullopt);
    for (std::size_t n = 0; n < 3; ++n)
        EXPECT_EQ(testing::readFile(root() / save.files[n].path), *save.files[n].before);
    EXPECT_FALSE(ChangeJournal::isPending(session.history()));

    struct Case {
        const char *name;
        std::function<void(ChangeNote &)> grow;
        const char *why;
    };
    const Case cases[] = {
        {"a page more",
         [](ChangeNote &note) {
             note.files.push_back({"pages/more.yaml", pageOf(20), std::nullopt});
         },
         "it would put back 10001 page files, more than any picture book has"},
        {"a byte more", [](ChangeNote &note) { note.files.back().before->push_back('\n'); },
         "it would put back page files of more than 64 MB together"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChangeNote larger = save;
        c.grow(larger);
        try {
            ChangeJournal::write(session.history(), larger);
            ADD_FAILURE() << "the note was written";
        } catch (const CommandError &error) {
            EXPECT_THAT(error.what(), HasSubstr(c.why));
        }
        EXPECT_FALSE(ChangeJournal::isPending(session.history()));
    }
}

// The page files that putting a note back writes, with those the folder
// holds besides, are weighed as a reader of the book weighs them, before
// anything is written: one file, or one byte, more than any book's and the
// note is set aside. A change stopped half way may have left more page
// files than a book has, the old beside the new: putting it back leaves the
// book it was made from, and it is followed.
TEST_P(ChangeNoteBounds, ANoteThatWouldLeaveABookBeyondAnyIsSetAsideBeforeAnythingIsWritten) {
    const std::string page = "template: top\n";
    struct Case {
        const char *name;
        // Prepares the folder beside the book's own two pages and gives the
        // note's fields after "from".
        std::function<std::vector<std::pair<std::string, std::string>>()> craft;
        // Why it is set aside; followed when absent.
        const char *why;
        std::size_t pagesAfter = 0;
    };
    auto removed = [&](std::size_t count) {
        std::vector<std::pair<std::string, std::string>> fields;
        for (std::size_t n = 0; n < count; ++n) {
            fields.emplace_back("file", "pages/gone" + std::to_string(n) + ".yaml");
            fields.emplace_back("before", page);
        }
        return fields;
    };
    // Page text of the largest book less `room` bytes, most of it in one
    // sparse page file.
    auto textBut = [&](std::size_t room) {
        std::size_t there = pageBytes();
        testing::writeFile(root() / "pages/long.yaml", page);
        fs::resize_file(root() / "pages/long.yaml", BookIO::largestPages - room - there);
    };
    const Case cases[] = {
        {"a page file more than any book has",
         [&] {
             addPageFiles(BookIO::mostPages - 3);
             return removed(2);
         },
         "putting it back would leave 10001 page files, more than any picture book has"},
        {"as many page files as a book has",
         [&] {
             addPageFiles(BookIO::mostPages - 3);
             return removed(1);
         },
         nullptr, BookIO::mostPages},
        {"a byte more page text than any book holds",
         [&] {
             textBut(100);
             return std::vector<std::pair<std::string, std::string>>{{"file", "pages/gone.yaml"},
                                                                     {"before", pageOf(101)}};
         },
         "putting it back would leave page files of more than 64 MB together"},
        {"as much page text as a book holds",
         [&] {
             textBut(100);
             return std::vector<std::pair<std::string, std::string>>{{"file", "pages/gone.yaml"},
                                                                     {"before", pageOf(100)}};
         },
         nullptr, 4},
        {"a change stopped half way, its pages beside the old",
         [&] {
             addPageFiles(BookIO::mostPages - 3);
             std::vector<std::pair<std::string, std::string>> fields = removed(1);
             for (const char *name : {"pages/new1.yaml", "pages/new2.yaml"}) {
                 testing::writeFile(root() / name, "template: bottom\n");
                 fields.emplace_back("file", name);
                 fields.emplace_back("after", Hash::sha256Hex("template: bottom\n"));
             }
             return fields;
         },
         nullptr, BookIO::mostPages},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto session = makeBook();
        std::vector<std::pair<std::string, std::string>> fields{
            {"from", session.history().log(1).front().id}};
        for (auto &field : c.craft())
            fields.push_back(std::move(field));
        fs::path note = session.history().makePrivateFolder() / "change";
        testing::writeFile(note, testing::noteText(fields));
        auto before = testing::everyFile(root(), false);

        ChangeJournal::Recovery recovery = ChangeJournal::recover(session.history(), root());
        EXPECT_FALSE(ChangeJournal::isPending(session.history()));
        if (c.why) {
            EXPECT_FALSE(recovery.followed);
            EXPECT_THAT(recovery.setAside.value_or("followed"), HasSubstr(c.why));
            EXPECT_EQ(testing::everyFile(root(), false), before);
        } else {
            EXPECT_TRUE(recovery.followed);
            EXPECT_EQ(recovery.setAside, std::nullopt);
            EXPECT_EQ(pageFiles(), c.pagesAfter);
            // Each page file the change removed is back, each it made gone.
            std::string path;
            for (const auto &[tag, bytes] : fields) {
                if (tag == "file") {
                    path = bytes;
                } else if (tag == "before") {
                    EXPECT_EQ(FileSystem::readRegularFile(root() / path), bytes) << path;
                } else if (tag == "after") {
                    EXPECT_FALSE(fs::exists(root() / path)) << path;
                }
            }
        }
        fs::remove_all(root());
    }
}

} // namespace
} // namespace plumet
