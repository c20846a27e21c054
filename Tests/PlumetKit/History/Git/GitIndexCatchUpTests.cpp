// git's index brought up to a version a killed step made: only the entries
// of the files that version changed, and only where they still hold what the
// version before held; whatever the author staged since stays.
#include "History/Git/GitIndexCatchUp.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

using Entry = GitIndexFile::Entry;
using Files = GitIndexCatchUp::Files;

Entry entry(const std::string &path, const std::string &object,
            const std::string &mode = "100644") {
    Entry made{path, mode, object};
    made.stat.size = 7; // the state the author's git last saw
    return made;
}

// The entry as it is brought up: the version's, vouching for no state.
Entry brought(const std::string &path, const std::string &object,
              const std::string &mode = "100644") {
    return Entry{path, mode, object};
}

std::string id(char digit) { return std::string(40, digit); }

TEST(GitIndexCatchUp, BringsUpOnlyTheStaleEntriesOfTheFilesTheVersionChanged) {
    // The version changed a page, took one away, added one and made a
    // script runnable; the picture is as it was.
    const Files parent = {{"book.yaml", {"100644", id('1'), 10}},
                          {"pages/p01.yaml", {"100644", id('2'), 10}},
                          {"pages/p02.yaml", {"100644", id('3'), 10}},
                          {"images/01.jpg", {"100644", id('4'), 10}},
                          {"run.sh", {"100644", id('5'), 10}}};
    const Files version = {{"book.yaml", {"100644", id('1'), 10}},
                           {"pages/p01.yaml", {"100644", id('a'), 10}},
                           {"pages/p03.yaml", {"100644", id('b'), 10}},
                           {"images/01.jpg", {"100644", id('4'), 10}},
                           {"run.sh", {"100755", id('5'), 10}}};
    Entry skipped = entry("pages/p01.yaml", id('2'));
    skipped.skipWorktree = true;
    Entry conflictOurs = entry("pages/p01.yaml", id('2'));
    conflictOurs.stage = 2;
    Entry conflictTheirs = entry("pages/p01.yaml", id('c'));
    conflictTheirs.stage = 3;

    struct Case {
        const char *name;
        std::vector<Entry> index;
        std::vector<Entry> expected;
    };
    const Case cases[] = {
        {"the index of the version before",
         {entry("book.yaml", id('1')), entry("images/01.jpg", id('4')),
          entry("pages/p01.yaml", id('2')), entry("pages/p02.yaml", id('3')),
          entry("run.sh", id('5'))},
         {entry("book.yaml", id('1')), entry("images/01.jpg", id('4')),
          brought("pages/p01.yaml", id('a')), brought("pages/p03.yaml", id('b')),
          brought("run.sh", id('5'), "100755")}},
        {"entries the author staged since",
         {entry("book.yaml", id('1')), entry("images/01.jpg", id('d')),
          entry("pages/p01.yaml", id('e')), entry("pages/p02.yaml", id('f')),
          entry("pages/p03.yaml", id('9')), entry("run.sh", id('5'), "100755")},
         {entry("book.yaml", id('1')), entry("images/01.jpg", id('d')),
          entry("pages/p01.yaml", id('e')), entry("pages/p02.yaml", id('f')),
          entry("pages/p03.yaml", id('9')), entry("run.sh", id('5'), "100755")}},
        {"an index already the version's, and files the author took out of it",
         {entry("pages/p01.yaml", id('a')), entry("pages/p03.yaml", id('b'))},
         {entry("pages/p01.yaml", id('a')), entry("pages/p03.yaml", id('b'))}},
        // A page the version added, and the index lacks, comes in beside.
        {"a file left out of a sparse checkout",
         {skipped},
         {skipped, brought("pages/p03.yaml", id('b'))}},
        {"a folder a sparse index leaves out whole",
         {entry("pages/", id('7'), "040000")},
         {entry("pages/", id('7'), "040000")}},
        {"a conflict",
         {conflictOurs, conflictTheirs},
         {conflictOurs, conflictTheirs, brought("pages/p03.yaml", id('b'))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Entry> index = c.index;
        const bool changed = GitIndexCatchUp::bringUp(index, parent, version);
        EXPECT_EQ(changed, c.expected != c.index);
        EXPECT_EQ(index, c.expected);
    }
}

// The first version of a history has no parent: every entry it holds was
// added, and an index that has none of them gets them all.
TEST(GitIndexCatchUp, AFirstVersionIsBroughtInWhole) {
    const Files version = {{"book.yaml", {"100644", id('1'), 10}},
                           {"pages/p01.yaml", {"100644", id('2'), 10}}};
    std::vector<Entry> index;
    EXPECT_TRUE(GitIndexCatchUp::bringUp(index, {}, version));
    EXPECT_EQ(index, (std::vector<Entry>{brought("book.yaml", id('1')),
                                         brought("pages/p01.yaml", id('2'))}));
}

} // namespace
} // namespace plumet
