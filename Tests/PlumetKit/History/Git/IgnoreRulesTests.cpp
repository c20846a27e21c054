// Our reading of git's ignore rules, as the walk of a book folder uses them,
// against git's own answer on the same folder: the files our walk holds are
// those git would add ("git ls-files --others --exclude-standard"), and a
// file it leaves out is one "git check-ignore --no-index" calls ignored.

#include "PlumetKit/History/Git/GitRepositoryFixture.hpp"
#include "Support/VisibleBytes.hpp"

#include "History/Git/FolderScan.hpp"
#include "History/Git/IgnoreRules.hpp"
#include "History/Git/Received/GitSettings.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumet {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using testing::GitRepository;
using testing::writeFile;

using Paths = std::set<std::string>;

// Where a case writes a file of rules: a folder's ".gitignore" by its path
// in the book, the repository's exclude file, or the author's own.
constexpr std::string_view infoExclude = ".git/info/exclude";
// makeCase drops the leading "~/" and writes the rest under the fixture's home folder, so this
// file is found there without any setting naming it.
constexpr std::string_view authorsDefault = "~/git/ignore"; // under XDG_CONFIG_HOME
// The value goes into core.excludesFile with its "~" left as written, so git and GitSettings::read
// each have to resolve it against the home to reach the file makeCase wrote there.
constexpr std::string_view authorsNamed = "~/named-ignore"; // named by core.excludesFile

// One scenario: rule files written first, then plain files, with no expected answer stored; what
// git reports on the same folder is the expectation.
struct IgnoreCase {
    // Shown with the rules in the failure trace, so a mismatch names its case.
    std::string what;
    // A "where" equal to authorsDefault or authorsNamed goes under the home; every other one,
    // infoExclude included, is a path under the book's root.
    std::vector<std::pair<std::string, std::string>> rules; // where, text
    // Each path gets the content "x"; only its existence matters. These, plus the in-tree rule
    // files, are the paths put to check-ignore.
    std::vector<std::string> files;
    // When true, core.ignorecase is set before any file of the case is written.
    bool ignoreCase = false;
};

using testing::visible;

// Formats one side of a mismatch as indented lines in the set's sorted order. An empty set prints
// "(none)" so an empty side is still visible.
std::string listed(const Paths &paths) {
    // Paths go through visible so control bytes such as the tab in "e\t" or the CR in "one\r" show
    // in the message.
    std::string out;
    for (const std::string &path : paths)
        out += "  " + visible(path) + "\n";
    return out.empty() ? "  (none)\n" : out;
}

// Splits git's -z output into paths. "a\0b\0" gives {"a", "b"}, and a last item without a closing
// NUL is still taken.
Paths splitAtNULs(std::string_view output) {
    Paths paths;
    while (!output.empty()) {
        // When no NUL is left, find returns npos and substr takes the rest of the output as the
        // item.
        std::string_view item = output.substr(0, output.find('\0'));
        // The min stops the removal at the end when the last item has no NUL: for "a\0b", "a"
        // removes 2 bytes, then "b" removes min(2, 1) = 1.
        output.remove_prefix(std::min(item.size() + 1, output.size()));
        paths.emplace(item);
    }
    return paths;
}

// Makes the case's files and rules in the repository, the author's files in
// its home.
void makeCase(const GitRepository &git, const IgnoreCase &one) {
    // Root of the work tree; every non-author rule file and every case file is written relative to
    // it.
    const fs::path &root = git.root();
    const fs::path &home = git.home();
    // The setting comes before the files, so git's later listing folds letter case.
    if (one.ignoreCase) {
        // An ASSERT here returns only from makeCase, not from the test; the caller checks
        // HasFatalFailure afterwards.
        ASSERT_TRUE(git.run({"config", "core.ignorecase", "true"}).succeeded());
    }
    for (const auto &[where, text] : one.rules) {
        // The two author files live outside the work tree, under the home.
        if (where == authorsDefault || where == authorsNamed) {
            // substr(2) strips "~/": "~/git/ignore" becomes home/"git/ignore".
            writeFile(home / where.substr(2), text);
            // Only the named file needs core.excludesFile; the default place is read without any
            // setting.
            if (where == authorsNamed) {
                ASSERT_TRUE(git.run({"config", "core.excludesFile", std::string(authorsNamed)})
                                .succeeded());
            }
        } else {
            // A folder's ".gitignore" and ".git/info/exclude" both land here, by their path under
            // the root.
            writeFile(root / where, text);
        }
    }
    for (const std::string &file : one.files)
        writeFile(root / file, "x");
}

// Grouped by the rule being probed. Each case mixes paths that a pattern should reach with near
// misses, such as "a/notes.txt.bak" and "notes" beside "notes.txt", but the verdict on each is
// git's.
const std::vector<IgnoreCase> ignoreCases = {
    // Names at any depth, folders, anchors.
    {"a name matches at any depth",
     {{".gitignore", "notes.txt\n"}},
     {"notes.txt", "a/notes.txt", "a/b/notes.txt", "a/notes.txt.bak", "notes"}},
    {"a name matches a folder and all in it",
     {{".gitignore", "drafts\n"}},
     {"drafts/one.yaml", "a/drafts/two.yaml", "drafts.yaml", "a/draftsx/b"}},
    {"a trailing slash matches folders alone",
     {{".gitignore", "cache/\n"}},
     {"cache", "a/cache", "b/cache/x", "cache2/x"}},
    {"a leading slash anchors to the rules' folder",
     {{".gitignore", "/top.txt\n"}},
     {"top.txt", "a/top.txt"}},
    {"a slash in the middle anchors too", {{".gitignore", "a/b\n"}}, {"a/b", "x/a/b", "a/bc"}},
    {"a slash in the middle matches a folder",
     {{".gitignore", "a/b\n"}},
     {"a/b/c", "x/a/b/c", "a/bc"}},
    {"a leading and a trailing slash",
     {{".gitignore", "/build/\n"}},
     {"build/out", "src/build/out", "build2"}},
    {"a pattern of a slash alone", {{".gitignore", "/\n!\n"}}, {"a", "b/c"}},

    // Negation and re-inclusion.
    {"a negation takes a file back",
     {{".gitignore", "*.png\n!keep.png\n"}},
     {"a.png", "keep.png", "d/keep.png", "d/b.png"}},
    {"the last matching pattern decides",
     {{".gitignore", "!keep.png\n*.png\n"}},
     {"a.png", "keep.png"}},
    {"a file in an excluded folder cannot be taken back",
     {{".gitignore", "build/\n!build/keep.txt\n!build/keep/\n"}},
     {"build/keep.txt", "build/x.txt", "build/keep/a"}},
    {"a file in an excluded folder cannot be taken back by the folder's own rules",
     {{".gitignore", "build\n"}, {"build/.gitignore", "!keep.txt\n"}},
     {"build/keep.txt", "build/x.txt"}},
    {"a folder's contents excluded, one file taken back",
     {{".gitignore", "build/*\n!build/keep.txt\n"}},
     {"build/keep.txt", "build/x.txt", "build/sub/keep.txt"}},
    {"a folder excluded, then taken back", {{".gitignore", "out/\n!out/\n"}}, {"out/a", "out/b/c"}},
    {"everything excluded, folders taken back, one kind of file taken back",
     {{".gitignore", "*\n!*/\n!*.yaml\n"}},
     {"book.yaml", "pages/p1.yaml", "images/a.png", "x"}},
    {"a negation with an escaped bang",
     {{".gitignore", "\\!important\n"}},
     {"!important", "important"}},

    // "**" in every position.
    {"leading **/", {{".gitignore", "**/logs\n"}}, {"logs/a", "x/logs/b", "x/y/logs", "xlogs"}},
    {"leading **/ with a path after",
     {{".gitignore", "**/logs/debug.log\n"}},
     {"logs/debug.log", "a/logs/debug.log", "a/b/logs/debug.log", "logs/a/debug.log"}},
    {"trailing /**", {{".gitignore", "assets/**\n"}}, {"assets/a", "assets/b/c", "x/assets/a"}},
    {"trailing /** taken back in part",
     {{".gitignore", "assets/**\n!assets/keep\n"}},
     {"assets/a", "assets/keep"}},
    {"/**/ in the middle", {{".gitignore", "a/**/b\n"}}, {"a/b", "a/x/b", "a/x/y/b", "a/xb", "b"}},
    {"** alone", {{".gitignore", "**\n!book.yaml\n"}}, {"book.yaml", "a/b"}},
    {"** glued to a name", {{".gitignore", "a**b\n"}}, {"ab", "axxb", "a/b", "a/x/b"}},
    {"** glued after a slash", {{".gitignore", "a/**b\n"}}, {"a/b", "a/xb", "a/x/b"}},
    {"** glued before a slash", {{".gitignore", "a**/b\n"}}, {"a/b", "ax/b", "ax/y/b"}},
    {"*** like **", {{".gitignore", "a/***/b\n"}}, {"a/b", "a/x/y/b"}},
    {"** after the letters before the first wildcard",
     {{".gitignore", "x**/c\n"}},
     {"xa/y/c", "xc", "xa/c", "xac"}},
    {"** after a set", {{".gitignore", "x[ab]**/c\n"}}, {"xa/y/c", "xa/c", "xac"}},
    {"** after an escape",
     {{".gitignore", "x\\y**/c\nm\\**/c\n"}},
     {"xy/z/c", "xyz/c", "m*/c", "m*/z/c"}},
    {"** glued to a name before a slash", {{".gitignore", "/a**/b\n"}}, {"ab", "axb", "ax/y/b"}},
    {"**/ before an escaped slash", {{".gitignore", "a/**\\/b\n"}}, {"a/b", "a/x/b", "a/x/y/b"}},
    {"** at the start anchored", {{".gitignore", "/**/x\n"}}, {"x", "a/x", "a/b/x"}},
    {"**/ in a folder's rules", {{"d/.gitignore", "**/x\n"}}, {"x", "d/x", "d/e/x"}},
    {"a single star stays within a folder", {{".gitignore", "a/*\n"}}, {"a/b", "a/c/d", "x/a/b"}},
    {"a single star in the middle", {{".gitignore", "a/*/c\n"}}, {"a/b/c", "a/b/x/c", "a/c"}},

    // Escapes and blanks.
    {"an escaped hash", {{".gitignore", "\\#notes\n#comment\n"}}, {"#notes", "#comment"}},
    {"blanks at a line's end go", {{".gitignore", "a.txt   \n"}}, {"a.txt", "a.txt   "}},
    {"an escaped blank at a line's end stays",
     {{".gitignore", "b\\ \nc\\  \n"}},
     {"b ", "b", "c ", "c  ", "c"}},
    {"an escaped backslash before a blank", {{".gitignore", "d\\\\ \n"}}, {"d\\", "d\\ ", "d"}},
    {"blanks inside a name", {{".gitignore", "my file\n"}}, {"my file", "myfile"}},
    {"a tab at a line's end stays", {{".gitignore", "e\t\n"}}, {"e\t", "e"}},
    {"a blank at a line's start stays", {{".gitignore", " f\n"}}, {" f", "f"}},
    {"a backslash at a pattern's end", {{".gitignore", "g\\\n"}}, {"g", "g\\"}},
    {"an escaped wildcard", {{".gitignore", "h\\*\ni\\?\n"}}, {"h*", "hx", "i?", "ix"}},
    {"an escaped letter", {{".gitignore", "\\j\n"}}, {"j"}},

    // Character classes.
    {"a set", {{".gitignore", "p[0-9].yaml\n"}}, {"p1.yaml", "pa.yaml", "p10.yaml"}},
    {"a negated set", {{".gitignore", "q[!a-c]\nr[^x]\n"}}, {"qa", "qd", "rx", "ry"}},
    {"a set opening with a bracket", {{".gitignore", "s[]x]\n"}}, {"s]", "sx", "sy"}},
    {"a negated set opening with a bracket", {{".gitignore", "t[!]]\n"}}, {"t]", "tx"}},
    {"named classes",
     {{".gitignore", "[[:digit:]]\n[[:upper:]][[:lower:]]\nx[[:space:][:punct:]]\n"}},
     {"1", "a", "Ab", "AB", "x ", "x.", "xa"}},
    {"a class git does not know", {{".gitignore", "u[[:word:]]\n"}}, {"ua", "u["}},
    {"a set never closed", {{".gitignore", "v[ab\n"}}, {"va", "v[ab"}},
    {"a class never closed", {{".gitignore", "w[[:digit]\n"}}, {"w1", "wd", "w[", "w:"}},
    {"a class mark without a name", {{".gitignore", "y[[:]\n"}}, {"y[", "y:", "y]"}},
    {"a class mark closed late", {{".gitignore", "z[[:a]b:]]\n"}}, {"za]", "z[]", "zb:]]"}},
    {"a range after an escape", {{".gitignore", "k[\\a-c]\n"}}, {"ka", "kb", "kd"}},
    {"a hyphen at a set's ends", {{".gitignore", "m[-a]\nn[a-]\n"}}, {"m-", "ma", "n-", "nb"}},
    {"two ranges in a row", {{".gitignore", "o[a-c-e]\n"}}, {"ob", "o-", "od", "oe"}},
    {"a class, then a hyphen",
     {{".gitignore", "c[[:digit:]-z]\nd[a-c-9]\ne[[-b]\n"}},
     {"c1", "c-", "cz", "cy", "d-", "d9", "db", "d5", "e[", "ea", "ez"}},
    {"a set never matches a slash", {{".gitignore", "a[/]b\na[!x]c\n"}}, {"a/b", "a/c", "ayc"}},
    {"a question mark never matches a slash", {{".gitignore", "a?b\n"}}, {"a/b", "axb"}},

    // The file's own layout.
    {"CR LF line ends",
     {{".gitignore", "one\r\ntwo  \r\n#three\r\n"}},
     {"one", "two", "#three", "one\r"}},
    {"a carriage return alone", {{".gitignore", "four\r\n"}}, {"four", "four\r"}},
    {"no line feed at the end", {{".gitignore", "five"}}, {"five", "six"}},
    {"a byte order mark", {{".gitignore", "\xef\xbb\xbfseven\n"}}, {"seven"}},
    {"a NUL in a pattern", {{".gitignore", "eight\0nine\nten\n"s}}, {"eight", "ten"}},
    {"blank lines and a line of blanks", {{".gitignore", "\n   \n\n!\nnine\n"}}, {"nine", "x"}},

    // Rules of other folders.
    {"a folder's rules apply below it alone",
     {{"sub/.gitignore", "x\n"}},
     {"x", "sub/x", "sub/deep/x", "other/x"}},
    {"a folder's anchored rules start at the folder",
     {{"sub/.gitignore", "/x\na/b\n"}},
     {"sub/x", "sub/deep/x", "sub/a/b", "a/b"}},
    {"a deeper folder's rules weigh more",
     {{".gitignore", "*.tmp\n"}, {"sub/.gitignore", "!keep.tmp\n"}},
     {"keep.tmp", "sub/keep.tmp", "sub/deep/keep.tmp", "sub/x.tmp"}},
    {"a deeper folder's rules weigh more both ways",
     {{".gitignore", "!*.tmp\n"}, {"sub/.gitignore", "*.tmp\n"}},
     {"a.tmp", "sub/a.tmp"}},
    {"a folder's rules inside an excluded folder are never read",
     {{".gitignore", "sub/\n"}, {"sub/.gitignore", "!*\n"}},
     {"sub/a", "sub/.gitignore"}},
    {"the rules' file itself may be ignored", {{".gitignore", ".gitignore\n"}}, {"a"}},

    // The three sources.
    {"the repository's exclude file",
     {{std::string(infoExclude), "*.log\n"}},
     {"a.log", "d/b.log", "c.txt"}},
    {"the author's file at its default place",
     {{std::string(authorsDefault), "*.bak\n"}},
     {"a.bak", "d/b.bak"}},
    {"the author's file named in the settings",
     {{std::string(authorsNamed), "*.old\n"}},
     {"a.old", "d/b.old"}},
    {"a folder's rules weigh more than the repository's",
     {{std::string(infoExclude), "*.log\n"}, {".gitignore", "!keep.log\n"}},
     {"keep.log", "other.log"}},
    {"the repository's rules weigh more than the author's",
     {{std::string(authorsDefault), "*.log\n"}, {std::string(infoExclude), "!keep.log\n"}},
     {"keep.log", "other.log"}},
    {"the author's rules take back nothing the folder's leave out",
     {{".gitignore", "*.log\n"}, {std::string(authorsDefault), "!keep.log\n"}},
     {"keep.log", "other.log"}},
    {"the named file stands in for the default one",
     {{std::string(authorsDefault), "*.bak\n"}, {std::string(authorsNamed), "*.old\n"}},
     {"a.bak", "a.old"}},
    {"an excluded folder in the author's rules",
     {{std::string(authorsDefault), "tmp/\n"}, {".gitignore", "!tmp/keep\n"}},
     {"tmp/keep", "tmp/x"}},

    // Letter case.
    {"case matters by default",
     {{".gitignore", "*.PNG\nRead*\n"}},
     {"a.png", "b.PNG", "readme", "Readme"}},
    {"core.ignoreCase folds ASCII letters",
     {{".gitignore", "*.PNG\nRead*\nDir/\n/Top\n[A-C]x\n[[:upper:]]y\n"}},
     {"a.png", "b.PNG", "readme", "README", "dir/a", "DIR/b", "top", "bx", "Bx", "dy", "Dy"},
     true},
    {"core.ignoreCase with escaped letters and sets",
     {{".gitignore", "\\Qa\n\\rb\n[E]c\n[f]d\n[[:lower:]]z\n"}},
     {"Qa", "qa", "rb", "Rb", "Ec", "ec", "fd", "Fd", "Az", "az"},
     true},
    {"core.ignoreCase with ranges across the letters",
     {{".gitignore", "[Z-a]1\n[b-d]2\n"}},
     {"A1", "a1", "z1", "Z1", "_1", "y1", "C2", "c2", "E2"},
     true},
    {"core.ignoreCase with a literal start and a wildcard",
     {{".gitignore", "Pages/P*.YAML\n"}},
     {"pages/p1.yaml", "PAGES/P2.YAML", "pages/q1.yaml"},
     true},
    {"core.ignoreCase leaves other letters alone",
     {{".gitignore", "\xc3\xa9t\xc3\xa9\n"}},
     {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89"},
     true},
};

TEST(IgnoreRules, LeaveOutWhatGitLeavesOut) {
    // Each case gets a repository of its own, so no rule file or setting from one case reaches the
    // next.
    for (const IgnoreCase &one : ignoreCases) {
        std::string rules;
        // The rules are folded into the trace through visible, so escapes, CRs and NULs in a rule
        // file can be read in the failure output.
        for (const auto &[where, text] : one.rules)
            rules += " " + where + ": \"" + visible(text) + "\"";
        SCOPED_TRACE(one.what + rules);
        GitRepository git(GitRepository::Options{.name = "book"});
        const fs::path &root = git.root();
        makeCase(git, one);
        // A failed setting in makeCase leaves a half-made case, and this return ends the whole
        // test, so later cases are skipped.
        if (::testing::Test::HasFatalFailure())
            return;

        Paths ours;
        // Ours are the paths the folder walk keeps, judged by the same settings git would read
        // from this root.
        for (const auto &entry : FolderScan::scan(root, GitSettings::read(root), {}))
            ours.insert(entry.first);
        // Nothing is committed, so every file is untracked and --others with the standard excludes
        // lists exactly those git would add. With -z, names are given raw rather than quoted, so
        // "my file" or "e\t" compare byte for byte.
        ProcessResult added = git.run({"ls-files", "-z", "--others", "--exclude-standard"});
        ASSERT_TRUE(added.succeeded()) << added.errorOutput;
        Paths theirs = splitAtNULs(added.output);
        // Set equality checks both ways: a file we keep that git ignores fails here, and so does
        // one git keeps that we drop.
        EXPECT_EQ(ours, theirs) << "git adds:\n"
                                << listed(theirs) << "ours holds:\n"
                                << listed(ours);

        // Paths asked of check-ignore: the case's files plus the rule files inside the tree, since
        // a ".gitignore" can itself be ignored.
        Paths every;
        for (const std::string &file : one.files)
            every.insert(file);
        for (const auto &[where, text] : one.rules)
            if (!where.starts_with(".git/") && !where.starts_with("~"))
                every.insert(where);
        // NUL-separated to match -z with --stdin, so names holding a CR or blanks reach git
        // intact.
        std::string asked;
        for (const std::string &path : every)
            asked += path + '\0';
        // --no-index makes git judge by the rules alone, not the index. check-ignore exits 1 when
        // nothing is ignored, so its status is not asserted and only its output is read.
        ProcessResult checked = git.run({"check-ignore", "-z", "--no-index", "--stdin"}, asked);
        Paths ignored = splitAtNULs(checked.output);
        // For each asked path, we lack it exactly when git names it ignored; the message says
        // which way git decided.
        for (const std::string &path : every)
            EXPECT_EQ(ours.count(path) == 0, ignored.count(path) == 1)
                << visible(path) << (ignored.count(path) ? " is" : " is not") << " ignored by git";
    }
}

// A pattern weighed on its own, as a folder's rules hold it: the matcher
// against git's answer for one path, for the patterns whose cost the matcher
// bounds (long runs of stars and sets against long names).
TEST(IgnoreRules, LongPatternsMatchAsGitMatchesThem) {
    // A name of 101 characters: 100 "a"s then "b".
    const std::string name = std::string(100, 'a') + "b";
    // The last pattern needs at least 1 + 99 + 1 = 101 characters once its leading star matches
    // nothing, exactly the name's length. The others force long runs of stars or "?" against the
    // long name.
    const std::vector<std::string> patterns = {
        std::string(40, '*') + "b",
        "**/" + std::string(50, '?') + "*",
        "[a-z]*[!a]",
        "*[[:alpha:]]" + std::string(99, '?') + "[b]",
    };
    GitRepository git(GitRepository::Options{.name = "book"});
    const fs::path &root = git.root();
    // The same repository serves every pattern; only the root ".gitignore" changes between them.
    for (const std::string &pattern : patterns) {
        SCOPED_TRACE(pattern);
        // The file is rewritten each time, so git sees the current pattern alone.
        writeFile(root / ".gitignore", pattern + "\n");
        // A fresh matcher per pattern, given the same text as the root folder's rules (folder path
        // "").
        IgnoreRules rules;
        rules.addFolderRules("", pattern + "\n");
        // With -q git prints nothing, and exit status 0 means the path is ignored.
        ProcessResult checked = git.run({"check-ignore", "-q", "--no-index", name});
        EXPECT_EQ(rules.isIgnored(name, false), checked.exitStatus == 0);
    }
}

} // namespace
} // namespace plumet
