#include "GitRepositoryFixture.hpp"

#include "History/Git/GitBlobReader.hpp"
#include "Platform/Hash.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace plumet {
namespace {

using ::testing::HasSubstr;

// What a reader told, in order, each blob's bytes joined: "begin 2 (5)",
// "bytes hello", "end", "missing 3".
class Log : public GitBlobReader::Receiver {
  public:
    void begin(std::size_t index, std::uint64_t size) override {
        events.push_back("begin " + std::to_string(index) + " (" + std::to_string(size) + ")");
        events.emplace_back("bytes ");
    }
    void bytes(std::string_view chunk) override {
        events.back() += chunk;
        ++chunks;
    }
    void end() override { events.emplace_back("end"); }
    void missing(std::size_t index) override {
        events.push_back("missing " + std::to_string(index));
    }

    std::vector<std::string> events;
    std::size_t chunks = 0;
};

// The events git's own answers should give, asked one object at a time.
std::vector<std::string> expectedEvents(const testing::GitRepository &repository,
                                        const std::vector<GitBlobReader::Request> &requests,
                                        const std::string &missingID) {
    std::vector<std::string> events;
    for (std::size_t index = 0; index < requests.size(); ++index) {
        const std::string &id = requests[index].id;
        if (id == missingID) {
            events.push_back("missing " + std::to_string(index));
            continue;
        }
        std::string size = repository.git({"cat-file", "-s", id});
        events.push_back("begin " + std::to_string(index) + " (" + size.substr(0, size.find('\n')) +
                         ")");
        events.push_back("bytes " + repository.git({"cat-file", "blob", id}));
        events.emplace_back("end");
    }
    return events;
}

// Blobs of every kind, asked for in any order, one twice and one that git
// does not hold, are handed on as git itself gives them one by one: a large
// one in many chunks, never whole.
TEST(GitBlobReader, HandsOnEachBlobAsGitGivesIt) {
    for (bool sha256 : {false, true}) {
        SCOPED_TRACE(sha256 ? "SHA-256" : "SHA-1");
        testing::GitRepository repository(sha256);
        const std::vector<std::string> contents = {"", "book.yaml\n", std::string("a\0b\n\nc", 6),
                                                   testing::randomBytes(3 << 20, 7),
                                                   std::string(100, '\n')};
        std::vector<std::string> ids;
        for (const std::string &bytes : contents)
            ids.push_back(repository.store(bytes));
        const std::string absent = Hash::gitObjectID("blob", "never stored", sha256);

        std::vector<GitBlobReader::Request> requests;
        for (const std::string &id : {ids[3], ids[0], absent, ids[1], ids[2], ids[3], ids[4]})
            requests.push_back({id, 4 << 20});
        Log log;
        GitBlobReader::read(repository.program(), requests, log);
        EXPECT_EQ(log.events, expectedEvents(repository, requests, absent));
        EXPECT_GT(log.chunks, 2 * 40u) << "a blob of 3 MB came in pieces";

        auto whole = GitBlobReader::readWhole(repository.program(), requests);
        EXPECT_EQ(whole.size(), contents.size());
        for (std::size_t i = 0; i < contents.size(); ++i)
            EXPECT_EQ(whole[ids[i]], contents[i]) << i;
        EXPECT_EQ(whole.count(absent), 0u);
    }
}

// The bytes of an answer, laid out as git lays them out.
std::string answer(const std::string &id, const std::string &type, const std::string &bytes) {
    return id + " " + type + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
}

// Each answer is judged before its bytes are taken, and whole before its
// end is told; one that is cut short, malformed or lying is an error naming
// the object it was for, however the answer is cut into pieces.
TEST(GitBlobReader, RefusesAnAnswerItCannotTakeNamingTheObject) {
    const std::string first = "first file\n";
    const std::string second = "second file\n";
    const std::string firstID = Hash::gitObjectID("blob", first, false);
    const std::string secondID = Hash::gitObjectID("blob", second, false);
    const std::string good = answer(firstID, "blob", first);
    const std::vector<GitBlobReader::Request> requests = {{firstID, 100}, {secondID, 100}};
    struct Case {
        const char *name;
        std::string second; // what follows the first, good answer
        const char *says;
        long ends = 1; // the answers told as whole
    };
    const Case cases[] = {
        {"another object's id", answer(firstID, "blob", second), "another object"},
        {"no blob", answer(secondID, "tree", second), "no file's contents"},
        {"larger than its bound", answer(secondID, "blob", std::string(101, 'x')), "more than"},
        {"a size that is no number", secondID + " blob 1x\n" + second + "\n", "size"},
        {"a negative size", secondID + " blob -12\n" + second + "\n", "size"},
        {"an empty size", secondID + " blob \n" + second + "\n", "size"},
        {"a size in blanks", secondID + " blob  12\n" + second + "\n", "cannot be read"},
        {"an endless header", secondID + " blob " + std::string(300, '1'), "cannot be read"},
        {"ambiguous", secondID + " ambiguous\n", "cannot be read"},
        {"bytes past the size", secondID + " blob 10\n" + second + "\n", "does not end"},
        {"other bytes of the size", answer(secondID, "blob", "SECOND FILE\n"), "not that object's"},
        {"cut in the header", secondID.substr(0, 20), "ended before"},
        {"cut in the bytes", answer(secondID, "blob", second).substr(0, 50), "ended before"},
        {"cut before the line end", answer(secondID, "blob", second).substr(0, 61), "ended before"},
        {"nothing for it", "", "ended before"},
        {"more than was asked", answer(secondID, "blob", second) + "\n", "went on after", 2},
    };
    for (const Case &c : cases) {
        for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", in pieces of " + std::to_string(piece));
            Log log;
            GitBlobReader reader(requests, log);
            const std::string whole = good + c.second;
            try {
                for (std::size_t at = 0; at < whole.size(); at += piece)
                    reader.feed(std::string_view(whole).substr(at, piece));
                reader.finish();
                ADD_FAILURE() << "taken";
            } catch (const GitBlobError &error) {
                EXPECT_THAT(error.message(), HasSubstr(c.says));
                EXPECT_EQ(error.message().rfind("git cat-file: ", 0), 0u) << error.message();
                EXPECT_EQ(error.index(), 1u);
                EXPECT_EQ(error.id(), secondID);
                EXPECT_THAT(error.message(), HasSubstr(secondID));
            }
            ASSERT_GE(log.events.size(), 3u);
            EXPECT_EQ(log.events[2], "end") << "the good answer was taken";
            EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "end"), c.ends)
                << "the refused answer was told as whole";
            EXPECT_THROW(reader.feed("more"), GitBlobError) << "it read on after refusing";
        }
    }
}

// A receiver that gives up (a disk that is full) ends git and the reading
// with its own error; nothing more is told.
TEST(GitBlobReader, AReceiverThatThrowsEndsTheReading) {
    testing::GitRepository repository;
    std::vector<GitBlobReader::Request> requests;
    for (unsigned i = 0; i < 4; ++i)
        requests.push_back({repository.store(testing::randomBytes(2 << 20, i)), 4 << 20});
    struct FullDisk : Log {
        void bytes(std::string_view chunk) override {
            Log::bytes(chunk);
            if (events.size() > 4)
                throw std::runtime_error("no space left");
        }
    } receiver;
    EXPECT_THROW(GitBlobReader::read(repository.program(), requests, receiver), std::runtime_error);
    ASSERT_EQ(receiver.events.size(), 5u);
    EXPECT_EQ(receiver.events[4].substr(0, 6), "bytes ");
    EXPECT_EQ(std::count(receiver.events.begin(), receiver.events.end(), "end"), 1);
}

// An id that could ask git for anything else (a line feed starts another
// request, a name is looked up) is refused before git runs; git's own
// failure is git's message.
TEST(GitBlobReader, AsksGitForFullObjectIdsOnly) {
    testing::GitRepository repository;
    const std::string stored = repository.store("text");
    for (const std::string &id : {std::string("HEAD"), stored.substr(0, 12), stored + "\nHEAD",
                                  std::string(40, 'A'), std::string()}) {
        SCOPED_TRACE(id);
        Log log;
        try {
            GitBlobReader::read(repository.program(), {{stored, 10}, {id, 10}}, log);
            ADD_FAILURE() << "asked for";
        } catch (const GitBlobError &error) {
            EXPECT_EQ(error.index(), 1u);
            EXPECT_THAT(error.message(), HasSubstr("no object id"));
        }
        EXPECT_TRUE(log.events.empty()) << "git was asked";
    }

    testing::TemporaryFolder noRepository;
    GitProgram program(testing::gitProgram, noRepository.path());
    try {
        GitBlobReader::readWhole(program, {{stored, 10}});
        ADD_FAILURE() << "read from no repository";
    } catch (const GitBlobError &) {
        ADD_FAILURE() << "git's failure taken for a fault of its answer";
    } catch (const CommandError &error) {
        EXPECT_EQ(error.message().rfind("git cat-file: ", 0), 0u) << error.message();
        EXPECT_GT(error.message().size(), std::string("git cat-file: ").size());
    }
}

} // namespace
} // namespace plumet
