/*
 * Each test builds a GitImportStream, feeds it to a real "git fast-import", and then asks git what
 * it stored. Files named by FileBlob are read from disk when the stream is sent, not when it is
 * built. Their id and size are taken beforehand with GitBlobHash::ofFile. The tests check that the
 * stored bytes and ids match git's own in both hash formats. A file changed after hashing must
 * raise FileChanged and leave no commit, and finish() must give exactly the text that send()
 * writes.
 */
#include "GitRepositoryFixture.hpp"

#include "History/Git/GitBlobHash.hpp"
#include "History/Git/GitImportStream.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace plumet {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// find gives npos when there is no newline, and substr then keeps the whole text; this is used to
// take the id on the first line of git's output.
std::string withoutLineEnd(const std::string &text) { return text.substr(0, text.find('\n')); }

const std::vector<std::string> importArguments = {"fast-import", "--quiet"};

// Runs "git fast-import" on the stream through our producer, as a version is
// stored; returns the new commit's id.
std::string import(const testing::GitRepository &repository, GitImportStream &stream) {
    ProcessStreams streams;
    // The stream writes itself into git's input through send, piece by piece, rather than being
    // built first as one text.
    streams.input = [&](const ProcessStreams::Write &write) { stream.send(write); };
    GitProgram::Result result = repository.program().run(importArguments, streams);
    EXPECT_TRUE(result.succeeded) << result.errorOutput;
    return withoutLineEnd(result.output);
}

// Files sent from the disk in pieces, beside blobs from bytes, are stored as
// the very bytes of the files, under the ids git itself gives them.
TEST(GitImportStream, StoresFilesReadAsTheStreamIsSent) {
    // Each format gets a fresh repository, and ids are 40 hex digits for SHA-1 and 64 for SHA-256,
    // hence the zero string of that length below.
    for (bool sha256 : {false, true}) {
        SCOPED_TRACE(sha256 ? "SHA-256" : "SHA-1");
        testing::GitRepository repository(sha256);
        testing::TemporaryFolder book;
        // A file of several megabytes, an empty one and a one-line text cover sizes from zero
        // upward.
        const std::vector<std::pair<std::string, std::string>> files = {
            {"images/large.png", testing::randomBytes((3 << 20) + 17, 3)},
            {"images/empty.png", ""},
            {"pages/p01.yaml", "template: bottom\n"},
        };
        GitImportStream stream;
        std::vector<std::pair<std::string, std::string>> tree;
        for (const auto &[name, bytes] : files) {
            testing::writeFile(book / name, bytes);
            // The id and size recorded here are what the stream is handed for the file, before any
            // byte of it is sent.
            GitBlobHash::File hashed = GitBlobHash::ofFile(book / name, 4 << 20, sha256);
            ASSERT_EQ(hashed.fault, GitBlobHash::File::Fault::none);
            tree.emplace_back(name, stream.addBlob(GitImportStream::FileBlob{
                                        book / name, name, hashed.id,
                                        static_cast<std::uint64_t>(hashed.stamp.size)}));
        }
        tree.emplace_back("book.yaml", stream.addBlob("title: Fox\n"));
        // No parent is given, so this is the first version.
        stream.commit(std::nullopt, "Plumet <plumet@localhost> 1700000000 +0000",
                      "Stored from files", std::string(sha256 ? 64 : 40, '0'));
        for (const auto &[name, mark] : tree)
            stream.file(name, "100644", mark);
        const std::string commit = import(repository, stream);
        ASSERT_FALSE(commit.empty());

        for (const auto &[name, bytes] : files) {
            SCOPED_TRACE(name);
            EXPECT_EQ(repository.git({"cat-file", "blob", commit + ":" + name}), bytes);
            // Beyond the bytes, the tree's id must equal what git computes for the file on disk;
            // --no-filters keeps attributes from altering the bytes hashed.
            EXPECT_EQ(withoutLineEnd(repository.git({"rev-parse", commit + ":" + name})),
                      withoutLineEnd(
                          repository.git({"hash-object", "--no-filters", (book / name).string()})));
        }
        EXPECT_EQ(repository.git({"cat-file", "blob", commit + ":book.yaml"}), "title: Fox\n");
        repository.git({"fsck", "--strict"});
    }
}

// A file that no longer holds what was hashed for it when its bytes are
// sent stops the stream before the commit: git stores no version, and the
// error names the file.
TEST(GitImportStream, AFileChangedSinceItWasHashedStoresNoVersion) {
    struct Case {
        const char *name;
        std::function<void(const fs::path &)> change;
    };
    const Case cases[] = {
        {"other bytes of its size",
         [](const fs::path &file) {
             // Same size and seed as the original, then one bit flipped at 1 MiB, so only the
             // contents differ, not the size.
             std::string bytes = testing::randomBytes(2 << 20, 4);
             bytes[1 << 20] ^= 1;
             testing::writeFile(file, bytes);
         }},
        {"grown",
         [](const fs::path &file) { testing::writeFile(file, std::string(3 << 20, 'x')); }},
        {"cut short", [](const fs::path &file) { fs::resize_file(file, 1000); }},
        {"removed", [](const fs::path &file) { fs::remove(file); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::GitRepository repository;
        testing::TemporaryFolder book;
        const fs::path file = book / "images" / "picture.png";
        testing::writeFile(file, testing::randomBytes(2 << 20, 4));
        GitBlobHash::File hashed = GitBlobHash::ofFile(file, 4 << 20, false);
        GitImportStream stream;
        std::string mark = stream.addBlob(GitImportStream::FileBlob{
            file, "images/picture.png", hashed.id, static_cast<std::uint64_t>(hashed.stamp.size)});
        stream.commit(std::nullopt, "Plumet <plumet@localhost> 1700000000 +0000", "Never stored",
                      std::string(40, '0'));
        stream.file("images/picture.png", "100644", mark);
        // The change comes after the stream is built and before it is sent, so only the read at
        // send time can notice it.
        c.change(file);

        ProcessStreams streams;
        streams.input = [&](const ProcessStreams::Write &write) { stream.send(write); };
        try {
            repository.program().run(importArguments, streams);
            // Reaching this line means run returned instead of throwing.
            ADD_FAILURE() << "the changed file was stored";
        } catch (const GitImportStream::FileChanged &error) {
            EXPECT_THAT(error.message(), HasSubstr("images/picture.png"));
            EXPECT_THAT(error.message(), HasSubstr("changed while its version was being made"));
        }
        // Blobs may already be written when the stream stops, but no object of type commit may
        // exist; batch-check prints "<id> <type> <size>" for each object.
        GitProgram::Result stored =
            repository.program().run({"cat-file", "--batch-all-objects", "--batch-check"});
        EXPECT_EQ(stored.output.find(" commit "), std::string::npos)
            << "a version was stored: " << stored.output;
    }
}

// The stream as one text, as it was always taken, is the stream sent in
// pieces, a file's bytes in it.
TEST(GitImportStream, TheWholeStreamIsTheStreamSent) {
    testing::TemporaryFolder book;
    testing::writeFile(book / "a.png", "picture bytes");
    // Two identical streams are built, one consumed by send and one by finish, so neither output
    // depends on the other having run.
    auto make = [&] {
        auto stream = std::make_unique<GitImportStream>();
        stream->addBlob("in memory");
        GitBlobHash::File hashed = GitBlobHash::ofFile(book / "a.png", 100, false);
        // 13 is the length of "picture bytes".
        stream->addBlob(GitImportStream::FileBlob{book / "a.png", "a.png", hashed.id, 13});
        stream->commit("0123456789012345678901234567890123456789",
                       "Plumet <plumet@localhost> 1 +0000", "message\nwith lines",
                       std::string(40, '0'));
        // A path with quotes and a newline makes the stream quote it, and the mark is given
        // literally.
        stream->file("a \"quoted\"\nname", "100755", ":2");
        return stream;
    };
    std::string sent;
    make()->send([&](std::string_view piece) { sent += piece; });
    EXPECT_EQ(make()->finish(), sent);
    // The file's bytes must appear inline after a "data" header carrying their count.
    EXPECT_NE(sent.find("data 13\npicture bytes\n"), std::string::npos) << sent;
}

} // namespace
} // namespace plumet
