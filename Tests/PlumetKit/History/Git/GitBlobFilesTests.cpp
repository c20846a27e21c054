/*
 * Checks GitBlobFiles as the receiver that GitBlobReader hands blobs to. An entry with a path gets
 * its blob written to that file with the given mode, and an entry without one is kept in memory.
 * The beforeWriting callback runs once, after the kept blobs are in and before any file changes.
 * The second test feeds a GitBlobReader answers it must refuse, or lets beforeWriting throw. It
 * then checks that the target keeps its old bytes, that written() stays empty and that the
 * temporaries folder is empty once the GitBlobFiles is gone.
 */
#include "GitRepositoryFixture.hpp"

#include "History/Git/GitBlobFiles.hpp"
#include "Platform/Hash.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so a regular file written with 0640 compares equal to 0640u; the stat result is not
// checked, so a file that cannot be stat'ed gives the zeroed struct's 0.
unsigned modeOf(const fs::path &path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// Blobs go straight into their files (a file there replaced, each with its
// permissions) and the book's files into memory, the book's judged before
// the first file is begun; nothing of the writing stays behind.
TEST(GitBlobFiles, WritesEachBlobIntoItsFileAndKeepsTheBooksFiles) {
    testing::GitRepository repository;
    testing::TemporaryFolder book;
    const fs::path temporaries = book / "temporaries";
    fs::create_directories(temporaries);
    const std::string yaml = "title: Fox\n";
    const std::string picture = testing::randomBytes(3 << 20, 9);
    const std::string script = "#!/bin/sh\n";
    testing::writeFile(book / "images/picture.png", "the picture the folder held");
    // The four requests pair by index with the four entries below: index 0 has no path and is
    // kept, so written() lists only 1, 2 and 3.
    std::vector<GitBlobReader::Request> requests = {{repository.store(yaml), 100},
                                                    {repository.store(picture), 4 << 20},
                                                    {repository.store(""), 10},
                                                    {repository.store(script), 100}};
    GitBlobFiles files({{"book.yaml", std::nullopt},
                        {"images/picture.png", book / "images/picture.png", 0640},
                        {"images/empty.png", book / "images/empty.png", 0600},
                        {"tools/run", book / "run", 0755}},
                       temporaries);
    int judged = 0;
    // The picture file still holding its old bytes here shows that no file is replaced before this
    // judging step.
    files.beforeWriting = [&] {
        ++judged;
        EXPECT_EQ(files.kept().at(0), yaml) << "the book's files come first";
        EXPECT_EQ(testing::readFile(book / "images/picture.png"), "the picture the folder held");
    };
    GitBlobReader::read(repository.program(), requests, files);

    EXPECT_EQ(judged, 1);
    EXPECT_EQ(files.written(), (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(testing::readFile(book / "images/picture.png"), picture);
    EXPECT_EQ(modeOf(book / "images/picture.png"), 0640u);
    EXPECT_EQ(testing::readFile(book / "images/empty.png"), "");
    EXPECT_EQ(modeOf(book / "images/empty.png"), 0600u);
    EXPECT_EQ(testing::readFile(book / "run"), script);
    EXPECT_EQ(modeOf(book / "run"), 0755u);
    EXPECT_TRUE(fs::is_empty(temporaries));
}

// A blob refused half way, one git lacks, or a book judged unfit leaves
// every file it was to replace as it was, and no temporary file.
TEST(GitBlobFiles, NothingRefusedReplacesAFile) {
    const std::string picture = "the new picture";
    const std::string id = Hash::gitObjectID("blob", picture, false);
    const std::string header = id + " blob " + std::to_string(picture.size()) + "\n";
    struct Case {
        const char *name;
        std::string answer;
        bool judgeFails;
        const char *says;
    };
    const Case cases[] = {
        {"other bytes", header + "THE NEW PICTURE\n", false, "not that object's"},
        {"cut short", header + "the new", false, "ended before"},
        {"missing", id + " missing\n", false, "gave no contents for images/picture.png"},
        {"the book refused", header + picture + "\n", true, "not a book"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::TemporaryFolder book;
        const fs::path temporaries = book / "temporaries";
        fs::create_directories(temporaries);
        testing::writeFile(book / "picture.png", "the old picture");
        {
            // The block ends the GitBlobFiles and the reader before the temporaries folder is
            // checked, so anything they leave there on the way out counts too.
            GitBlobFiles files({{"images/picture.png", book / "picture.png", 0644}}, temporaries);
            files.beforeWriting = [&] {
                if (c.judgeFails)
                    throw std::runtime_error("not a book");
            };
            // The reader is fed by hand instead of through git, so each case can give exactly the
            // broken answer it needs.
            GitBlobReader reader({{id, 100}}, files);
            try {
                reader.feed(c.answer);
                reader.finish();
                ADD_FAILURE() << "taken";
            } catch (const std::exception &error) {
                EXPECT_THAT(error.what(), HasSubstr(c.says));
            }
            EXPECT_EQ(testing::readFile(book / "picture.png"), "the old picture");
            EXPECT_TRUE(files.written().empty());
        }
        EXPECT_TRUE(fs::is_empty(temporaries));
    }
}

} // namespace
} // namespace plumet
