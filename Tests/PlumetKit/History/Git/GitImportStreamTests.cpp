// The stream we hand "git fast-import" names each file by its path in our
// own quoting: git must store every path exactly as given, whatever bytes it
// holds, and each under its own blob.

#include "PlumetKit/History/Git/GitRepositoryFixture.hpp"
#include "Support/VisibleBytes.hpp"

#include "History/Git/GitImportStream.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plumet {
namespace {

using testing::GitRepository;

using testing::visible;

// "git ls-tree -r -z": "<mode> <type> <id>\t<path>" and a NUL for each file.
std::map<std::string, std::string> treeOf(const GitRepository &git, const std::string &revision) {
    // -r descends into subtrees down to the blobs, and -z ends each entry with NUL and leaves
    // paths unquoted, so a path with a newline or quote comes back as stored.
    ProcessResult listed = git.run({"ls-tree", "-r", "-z", revision});
    EXPECT_TRUE(listed.succeeded()) << listed.errorOutput;
    std::map<std::string, std::string> objects; // path -> object id
    std::string_view output = listed.output;
    while (!output.empty()) {
        std::string_view item = output.substr(0, output.find('\0'));
        // The last entry may lack a trailing NUL; min keeps remove_prefix within the text.
        output.remove_prefix(std::min(item.size() + 1, output.size()));
        auto tab = item.find('\t');
        // The first tab ends the metadata, and the last space before it precedes the id, so
        // "100644 blob ab\tx y" gives the path "x y" and the id "ab".
        auto space = item.rfind(' ', tab);
        objects.emplace(std::string(item.substr(tab + 1)),
                        std::string(item.substr(space + 1, tab - space - 1)));
    }
    return objects;
}

// The bytes of a blob.
std::string blob(const GitRepository &git, const std::string &id) {
    return git.run({"cat-file", "blob", id}).output;
}

TEST(GitImportStream, GitStoresEveryPathAsGiven) {
    const std::vector<std::string> paths = {
        "book.yaml",
        "pages/with blanks  in it.yaml",
        "pages/\"quoted\".yaml",
        "\"leading quote.yaml",
        "pages/\"",
        "back\\slash\\n.yaml",
        "ends with a backslash\\",
        "line\nfeed.yaml",
        "\n",
        "tab\there.yaml",
        "carriage\rreturn",
        "bell\a, escape\x1b and delete\x7f",
        "images/caf\xc3\xa9 \xe2\x82\xac.png",
        "images/not UTF-8 \xff\xfe\x80.png",
        "octal-looking \\101 and \\x41",
        "folder \"with\" quotes\\/and a file",
        std::string(255, 'n'),
        "long/" + std::string(253, 'x') + "\xc3\xa9",
        " leading and trailing blanks ",
        "#hash;semicolon:colon",
    };
    GitRepository git;

    GitImportStream stream;
    std::vector<std::string> marks;
    // Each blob holds its own path, so a path stored under another's blob shows up as different
    // contents.
    for (const std::string &path : paths)
        marks.push_back(stream.addBlob("the file " + path));
    stream.commit(std::nullopt, "Plumet <plumet@localhost> 1700000000 +0000", "Paths",
                  std::string(40, '0'));
    for (std::size_t i = 0; i < paths.size(); ++i)
        stream.file(paths[i], i % 2 ? "100755" : "100644", marks[i]);
    ProcessResult imported = git.run({"fast-import", "--quiet"}, stream.finish());
    ASSERT_TRUE(imported.succeeded()) << imported.errorOutput;

    std::map<std::string, std::string> tree =
        treeOf(git, imported.output.substr(0, imported.output.find('\n')));
    std::map<std::string, std::string> expected;
    for (const std::string &path : paths)
        expected.emplace(path, "the file " + path);
    std::map<std::string, std::string> stored;
    for (const auto &[path, id] : tree)
        stored.emplace(path, blob(git, id));
    // Both directions are checked: a path git lacks and a path git stores that was never given,
    // such as one quoted wrongly.
    EXPECT_EQ(stored.size(), expected.size());
    for (const auto &[path, content] : expected) {
        auto found = stored.find(path);
        if (found == stored.end()) {
            ADD_FAILURE() << "git stores no \"" << visible(path) << "\"";
            continue;
        }
        EXPECT_EQ(found->second, content) << visible(path);
    }
    for (const auto &[path, content] : stored)
        EXPECT_TRUE(expected.count(path)) << "git stores \"" << visible(path) << "\" given none";
}

// A second version on top of the first names what changed: a path that
// needs quoting is replaced, not added beside itself, and a path removed is
// gone.
TEST(GitImportStream, ASecondVersionReplacesQuotedPaths) {
    // The first path holds a quote, backslash and newline, and the second a tab and high bytes, so
    // both need quoting.
    const std::vector<std::string> paths = {"a \"b\"\\c\nd", "e\tf\xc3\xa9", "kept"};
    GitRepository git;
    const std::string signature = "Plumet <plumet@localhost> 1700000000 +0000";

    GitImportStream first;
    std::vector<std::string> marks;
    for (std::size_t i = 0; i < paths.size(); ++i)
        marks.push_back(first.addBlob("one"));
    first.commit(std::nullopt, signature, "One", std::string(40, '0'));
    for (std::size_t i = 0; i < paths.size(); ++i)
        first.file(paths[i], "100644", marks[i]);
    ProcessResult one = git.run({"fast-import", "--quiet"}, first.finish());
    ASSERT_TRUE(one.succeeded()) << one.errorOutput;
    std::string parent = one.output.substr(0, one.output.find('\n'));

    GitImportStream second;
    std::string mark = second.addBlob("two");
    // With a parent, only the paths named here change; the rest carry over from the first version.
    second.commit(parent, signature, "Two", std::string(40, '0'));
    second.file(paths[0], "100644", mark);
    second.remove(paths[1]);
    second.file(paths[2], "100644", mark);
    ProcessResult two = git.run({"fast-import", "--quiet"}, second.finish());
    ASSERT_TRUE(two.succeeded()) << two.errorOutput;

    std::map<std::string, std::string> tree =
        treeOf(git, two.output.substr(0, two.output.find('\n')));
    // Two entries mean paths[0] replaced its old entry instead of being added beside it, and
    // paths[1] is gone.
    ASSERT_EQ(tree.size(), 2u);
    for (const std::string &path : {paths[0], paths[2]}) {
        ASSERT_TRUE(tree.count(path)) << visible(path);
        EXPECT_EQ(blob(git, tree[path]), "two") << visible(path);
    }
}

} // namespace
} // namespace plumet
