// Our reader of git's settings files against git's own reading of the same
// bytes: where git reads a file, ours gives the same names and values in the
// same order; where git stops, ours stops at the same line.

#include "PlumetKit/History/Git/GitRepositoryFixture.hpp"
#include "Support/VisibleBytes.hpp"

#include "History/Git/Received/GitConfig.hpp"
#include "History/Git/Received/GitSettings.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumet {
namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;
using testing::GitRepository;
using testing::TemporaryFolder;
using testing::writeFile;

using Settings = std::vector<std::pair<std::string, std::optional<std::string>>>;

// A file's reading: its settings, and the line it stops at when it cannot be
// read to its end.
struct Reading {
    // Name and value pairs in reading order; a value of nullopt marks a key written alone, which
    // differs from a key with an empty value.
    Settings settings;
    // Set only when the file cannot be read to its end, and then holds the line number of the
    // fault, so a fault on the second line gives 2.
    std::optional<std::size_t> faultLine;
    // Defaulted equality compares the settings in order and then the fault line, so the same
    // settings in another order do not count as a match.
    bool operator==(const Reading &) const = default;
};

using testing::visible;

// Renders a reading for failure messages, one setting per line: a value goes in brackets so its
// leading or trailing blanks show, and a key without a value is marked as alone.
std::string visible(const Reading &reading) {
    std::string out;
    for (const auto &[name, value] : reading.settings)
        out += "  " + visible(name) + (value ? " = [" + visible(*value) + "]" : " (alone)") + "\n";
    if (reading.faultLine)
        out += "  stops at line " + std::to_string(*reading.faultLine) + "\n";
    return out;
}

// "git config --list -z --file": each setting is its name, then a line feed
// and its value unless it is written alone, then a NUL. A file git cannot
// read makes it fail with "bad config line <n>".
Reading gitsReading(const GitRepository &git, const fs::path &file) {
    // With --file, git reads only this one file, leaving out every other settings file the
    // fixture's git would read.
    ProcessResult result = git.run({"config", "--list", "-z", "--file", file.string()});
    Reading reading;
    // A failing run is expected only for a fault line; any other failure is reported and gives an
    // empty reading, which the comparison then sets against ours.
    if (!result.succeeded()) {
        const std::string marker = "bad config line ";
        auto at = result.errorOutput.find(marker);
        if (at == std::string::npos) {
            ADD_FAILURE() << "git fails otherwise: " << result.errorOutput;
            return reading;
        }
        const char *digits = result.errorOutput.data() + at + marker.size();
        std::size_t line = 0;
        std::from_chars(digits, result.errorOutput.data() + result.errorOutput.size(), line);
        reading.faultLine = line;
    }
    // Those before a fault too: git lists each setting as it reads it.
    std::string_view output = result.output;
    // Each pass cuts one item up to the next NUL; the min keeps remove_prefix in range when the
    // last item has no NUL after it, where item.size() + 1 would exceed what remains.
    while (!output.empty()) {
        std::string_view item = output.substr(0, output.find('\0'));
        output.remove_prefix(std::min(item.size() + 1, output.size()));
        // An item with no line feed is a key written alone; otherwise the name ends at the first
        // line feed and the rest, line feeds included, is the value, so "a.k\nx\ny" gives a.k with
        // the value "x\ny".
        auto feed = item.find('\n');
        if (feed == std::string_view::npos)
            reading.settings.emplace_back(std::string(item), std::nullopt);
        else
            reading.settings.emplace_back(std::string(item.substr(0, feed)),
                                          std::string(item.substr(feed + 1)));
    }
    return reading;
}

// Puts GitConfig::parse output into the same shape as git's reading so that the two compare with
// ==.
Reading oursOf(std::string_view text) {
    GitConfig::Parsed parsed = GitConfig::parse(text);
    Reading reading;
    for (const GitSetting &setting : parsed.settings)
        reading.settings.emplace_back(setting.name, setting.value);
    reading.faultLine = parsed.faultLine;
    return reading;
}

struct ConfigCase {
    std::string what;
    std::string text;
};

// Each text is written to a file for git and parsed directly for ours; some cases are files git
// stops on, where both the settings before the fault and the fault's line must match.
const std::vector<ConfigCase> configCases = {
    // Sections and their names.
    {"a section and a key", "[core]\n\tbare = false\n"},
    {"several sections, one twice", "[a]\nx = 1\n[b]\ny = 2\n[a]\nz = 3\n"},
    {"a subsection", "[remote \"origin\"]\n\turl = /tmp/x\n"},
    {"an empty subsection", "[remote \"\"]\n\turl = x\n"},
    {"a dotted section", "[remote.origin]\nurl = x\n"},
    {"a dotted section in capitals", "[Remote.Origin]\nURL = x\n"},
    {"a section, a subsection and a key in capitals", "[Remote \"Origin\"]\nURL = x\n"},
    {"a subsection with dots", "[a \"b.c.d\"]\nk = v\n"},
    {"a section beginning with a dot", "[.name]\nk = v\n"},
    {"a section of a dot alone", "[.]\nk = v\n"},
    {"a section ending with a dot", "[a.]\nk = v\n"},
    {"a subsection without a section", "[ \"x\"]\nk = v\n"},
    {"a subsection without a section, tab first", "[\t\"x\"]\nk = v\n"},
    {"a key on the header's line", "[section \"sub\"] key\n"},
    {"a key and value on the header's line", "[a] b = c\n"},
    {"a key right after the header", "[a]b=c\n"},
    {"a comment after the header", "[a] # comment\nb = c\n"},
    {"several blanks before the subsection", "[a  \t \"x\"]\nk = v\n"},
    {"escapes in a subsection", "[a \"q\\\"b\\\\t\\x\"]\nk = v\n"},
    {"a subsection with bytes that are not UTF-8", "[a \"\xff\xfe\"]\nk = v\n"},
    {"an empty section", "[]\nk = v\n"},
    {"a header never closed", "[a\nk = v\n"},
    {"a header cut by the end", "[a"},
    {"a subsection never closed", "[a \"x\nk = v\n"},
    {"a subsection cut by the end", "[a \"x"},
    {"a subsection cut after its backslash", "[a \"x\\\n\"]\n"},
    {"a blank before the closing bracket", "[a \"x\" ]\nk = v\n"},
    {"a quote right after the section", "[a\"x\"]\nk = v\n"},
    {"a subsection not in quotes", "[a x]\nk = v\n"},
    {"a section with an underscore", "[a_b]\nk = v\n"},
    {"a section with a hyphen and digits", "[a-1]\nk = v\n"},
    {"a section with a byte that is not UTF-8", "[a\xe9]\nk = v\n"},
    {"a line break before the subsection", "[a \n\"x\"]\n"},

    // Keys.
    {"a key before any section", "k = v\n[a]\nb = c\n"},
    {"a key alone before any section", "k\n"},
    {"a key alone", "[a]\nk\n"},
    {"a key alone at the end", "[a]\nk"},
    {"a key alone with blanks after it", "[a]\nk \t\n"},
    {"a key in capitals with digits and a hyphen", "[a]\nMy-Key2 = v\n"},
    {"a key beginning with a digit", "[a]\n2k = v\n"},
    {"a key beginning with a hyphen", "[a]\n-k = v\n"},
    {"a key with an underscore", "[a]\nk_x = v\n"},
    {"a key with a dot", "[a]\nk.x = v\n"},
    {"a key followed by a word", "[a]\nk v\n"},
    {"a key with a byte that is not UTF-8", "[a]\nk\xe9 = v\n"},
    {"a key beginning with a byte that is not UTF-8", "[a]\n\xe9k = v\n"},

    // Values.
    {"an empty value", "[a]\nk =\n"},
    {"an empty value with blanks", "[a]\nk =   \n"},
    {"an empty value in quotes", "[a]\nk = \"\"\n"},
    {"a value with blanks around and inside", "[a]\nk =   x  \t y   \n"},
    {"a value in quotes keeps its blanks", "[a]\nk = \"  x  \"\n"},
    {"quotes in the middle of a value", "[a]\nk = x\"y z\"w\n"},
    {"blanks after a quoted empty part", "[a]\nk = \"\"   x\n"},
    {"the escapes git knows", "[a]\nk = \\t\\n\\b\\\\\\\"\n"},
    {"an escape git does not know", "[a]\nk = x\\y\n"},
    {"an escaped carriage return alone", "[a]\nk = x\\\ry\n"},
    {"a quote never closed", "[a]\nk = \"x\nl = y\n"},
    {"a quote cut by the end", "[a]\nk = \"x"},
    {"a line continued", "[a]\nk = x\\\n  y\nl = z\n"},
    {"a line continued in quotes", "[a]\nk = \"x\\\n  y\"\n"},
    {"a value ending in a backslash at the end", "[a]\nk = x\\"},
    {"a value ending in a backslash and a line feed at the end", "[a]\nk = x\\\n"},
    {"a quoted value ending in a backslash at the end", "[a]\nk = \"x\\"},
    {"a value of a backslash alone at the end", "[a]\nk = \\"},
    {"a comment after a value", "[a]\nk = x # y\nl = z ; w\n"},
    {"a comment straight after a value", "[a]\nk = x#y\n"},
    {"comment marks in quotes", "[a]\nk = \"x # y ; z\"\n"},
    {"a comment after a quoted value", "[a]\nk = \"x\" ; y\n"},
    {"a value with bytes that are not UTF-8", "[a]\nk = \xc3\x28\xff\n"},
    {"a value in UTF-8", "[a]\nk = caf\xc3\xa9 \xe2\x82\xac\n"},
    {"a value with an equals sign", "[a]\nk = x=y\n"},
    {"a value with brackets", "[a]\nk = [x]\n"},
    {"no blanks around the equals sign", "[a]\nk=v\n"},

    // Comments and blank lines.
    {"comments of both kinds", "# one\n; two\n[a] ; three\n  # four\nk = v\n"},
    {"a comment without a line feed at the end", "[a]\nk = v\n# end"},
    {"a comment with bytes that are not UTF-8", "# \xff\xfe\n[a]\nk = v\n"},
    {"blank lines", "\n\n[a]\n\n\nk = v\n\n"},
    {"an empty file", ""},
    {"a file of blanks", " \t \n\t\n"},

    // Blanks of every kind.
    {"tabs and spaces before a key", " \t [a]\n \t k = v\n"},
    {"a tab between a key and its equals sign", "[a]\nk\t=\tv\n"},
    {"a carriage return alone before a key", "[a]\n\rk = v\n"},
    {"a carriage return alone after a key", "[a]\nk\r= v\n"},
    {"a carriage return alone in a value", "[a]\nk = x\ry\n"},
    {"a carriage return alone at a value's end", "[a]\nk = x\r"},
    {"a vertical tab before a key", "[a]\n\vk = v\n"},
    {"a form feed before a key", "[a]\n\fk = v\n"},
    {"a vertical tab in a value", "[a]\nk = x\vy\n"},
    {"a form feed at a value's end", "[a]\nk = x\f\n"},
    {"a form feed at a value's start", "[a]\nk = \fx\n"},
    {"a vertical tab after a key", "[a]\nk\v= v\n"},
    {"a vertical tab before the subsection", "[a\v\"x\"]\nk = v\n"},
    {"a form feed before a section", "\f[a]\nk = v\n"},
    {"a no-break space before a key", "[a]\n\xc2\xa0k = v\n"},

    // Line ends, the file's end, its start.
    {"CR LF line ends", "[a]\r\nk = v\r\nl\r\n[b \"c\"]\r\n\tm = \"x\"\r\n"},
    {"CR LF after a continuation", "[a]\r\nk = x\\\r\ny\r\n"},
    {"CR CR LF", "[a]\r\r\nk = v\r\r\n"},
    {"no line feed at the end", "[a]\nk = v"},
    {"a key and equals sign at the end", "[a]\nk ="},
    {"a byte order mark", "\xef\xbb\xbf[a]\nk = v\n"},
    {"a byte order mark alone", "\xef\xbb\xbf"},
    {"half a byte order mark", "\xef\xbb[a]\nk = v\n"},
    {"a byte order mark twice", "\xef\xbb\xbf\xef\xbb\xbf[a]\nk = v\n"},
    {"a byte order mark after the start", "[a]\n\xef\xbb\xbfk = v\n"},

    // NUL bytes: git reads the name or value as a C string.
    {"a NUL in a comment", "# x\0y\n[a]\nk = v\n"s},
    {"a NUL in a value", "[a]\nk = x\0y\nl = z\n"s},
    {"a NUL in a subsection", "[a \"x\0y\"]\nk = v\n"s},
    {"a NUL in a key", "[a]\nk\0 = v\n"s},
    {"a NUL before a section", "\0[a]\nk = v\n"s},

    // Files as git writes them and as people write them.
    {"a repository's settings",
     "[core]\n\trepositoryformatversion = 0\n\tfilemode = true\n\tbare = false\n"
     "\tlogallrefupdates = true\n[remote \"origin\"]\n\turl = https://example.org/b.git\n"
     "\tfetch = +refs/heads/*:refs/remotes/origin/*\n[branch \"main\"]\n\tremote = origin\n"
     "\tmerge = refs/heads/main\n"},
    {"includes and conditions",
     "[include]\n\tpath = other\n[includeIf \"gitdir:~/work/\"]\n\tpath = ../x\n"
     "[includeIf \"onbranch:ma\\\"in\"]\n\tpath = \"quoted path\"\n"},
    {"an alias with quotes and escapes",
     "[alias]\n\tlg = \"log --format=\\\"%h %s\\\"\" ; a comment\n\tst = status\\\n -s\n"},
};

// One repository serves every case; the same config file path is rewritten each time, so each case
// sees only its own text.
TEST(GitConfig, ReadsEveryFileAsGitReadsIt) {
    GitRepository git;
    TemporaryFolder folder;
    for (const ConfigCase &one : configCases) {
        SCOPED_TRACE(one.what + ": \"" + visible(one.text) + "\"");
        fs::path file = folder / "config";
        writeFile(file, one.text);
        Reading theirs = gitsReading(git, file);
        Reading ours = oursOf(one.text);
        // Both readings are printed in full on a mismatch, since a difference in a single setting
        // or in the fault line is otherwise hard to find.
        EXPECT_EQ(ours, theirs) << "git:\n" << visible(theirs) << "ours:\n" << visible(ours);
    }
}

// A setting names its parts as git splits a name: the section up to the first
// dot, the key after the last one, the subsection between; a key written
// before any section has no section.
TEST(GitConfig, SplitsANameAsGitDoes) {
    // The expected parts of the one setting each text holds; subsection is nullopt when the name
    // has no middle part, which differs from an empty quoted subsection.
    struct Split {
        std::string text;
        std::string section;
        std::optional<std::string> subsection;
        std::string key;
    };
    // Section and key come out lowercased, as does a subsection written after a dot, while a
    // quoted subsection keeps its case and its dots: [remote.Origin] gives origin but [remote
    // "Or.ig"] gives Or.ig.
    const std::vector<Split> splits = {
        {"[Core]\nBare\n", "core", std::nullopt, "bare"},
        {"[remote \"Or.ig\"]\nurl = x\n", "remote", "Or.ig", "url"},
        {"[remote.Origin]\nurl = x\n", "remote", "origin", "url"},
        {"[.name]\nk = v\n", "", "name", "k"},
        {"[ \"x\"]\nk = v\n", "", "x", "k"},
        {"[a \"\"]\nk = v\n", "a", "", "k"},
        {"k = v\n", "", std::nullopt, "k"},
    };
    for (const Split &split : splits) {
        SCOPED_TRACE(visible(split.text));
        GitConfig::Parsed parsed = GitConfig::parse(split.text);
        // Each text is made to hold exactly one setting and no fault, so front() is the setting
        // under test, and ASSERT ends the case before an empty list could be read.
        ASSERT_EQ(parsed.settings.size(), 1u);
        ASSERT_FALSE(parsed.faultLine);
        const GitSetting &setting = parsed.settings.front();
        EXPECT_EQ(setting.section(), split.section);
        EXPECT_EQ(setting.subsection(), split.subsection);
        EXPECT_EQ(setting.key(), split.key);
    }
}

// The settings of a repository from every file git reads them from, the
// author's own and the included ones among them, in git's order: a
// repository whose settings git reads is read the same, with no problem.
TEST(GitSettings, ReadsARepositorysSettingsAsGitDoes) {
    // Spreads settings over the user's files and the repository's, through include and includeIf
    // chains and oddities such as a trailing backslash, then compares GitSettings::read with git's
    // full listing.
    GitRepository git(GitRepository::Options{.name = "book"});
    const fs::path &root = git.root();
    // The home file includes another through a ~ path and ends with a backslash at the end of the
    // file, after its last value.
    writeFile(git.home() / ".gitconfig",
              "[user]\n\tname = A\n[include]\n\tpath = ~/more.inc\n[core]\n\tpager = less\\");
    writeFile(git.home() / "more.inc", "[core]\n\texcludesFile = ~/ignore\n");
    writeFile(git.home() / "git/config", "[color]\n\tui = auto\n[ \"x\"]\n\ty = 1\n");
    std::string config = testing::readFile(root / ".git/config");
    // Keeps what the repository's config already held and appends to it; the includeIf uses a
    // gitdir condition on book/, the name given in the options above.
    writeFile(root / ".git/config",
              config + "[.name]\n\tk = v\n[include]\n\tpath = extra\n"
                       "[includeIf \"gitdir:book/\"]\n\tpath = deeper/cond\n[core]\n\tignorecase = "
                       "\"true\"\\");
    writeFile(root / ".git/extra", "[remote \"o\"]\n\turl = u # c\n\tfetch\n[include]\n\t"
                                   "path = deeper/one\n");
    // Reached through the relative include path in extra, so it sits under .git beside the
    // including file; it opens with a key before any section and a dotted section in capitals.
    writeFile(root / ".git/deeper/one", "k0 = before any section\n[Branch.Main]\nRemote = o\n");
    writeFile(root / ".git/deeper/cond", "[i]\n\tf = \"\\t\"\n");

    GitSettings settings = GitSettings::read(root);
    ASSERT_FALSE(settings.problem) << settings.problem->file << " " << settings.problem->what;
    Reading ours;
    // User settings go before the repository's entries, the order in which git lists them.
    for (const GitSetting &setting : settings.user)
        ours.settings.emplace_back(setting.name, setting.value);
    for (const GitSettings::Entry &entry : settings.repository)
        ours.settings.emplace_back(entry.setting.name, entry.setting.value);

    // Without --file, git lists the settings from every file it reads for this repository, the
    // order ours is built in just above.
    ProcessResult listed = git.run({"config", "--list", "-z"});
    ASSERT_TRUE(listed.succeeded()) << listed.errorOutput;
    Reading theirs;
    std::string_view output = listed.output;
    while (!output.empty()) {
        std::string_view item = output.substr(0, output.find('\0'));
        output.remove_prefix(std::min(item.size() + 1, output.size()));
        auto feed = item.find('\n');
        // When no line feed is found, substr(0, npos) takes the whole item as the name and the
        // value is nullopt, as in gitsReading.
        theirs.settings.emplace_back(std::string(item.substr(0, feed)),
                                     feed == std::string_view::npos
                                         ? std::nullopt
                                         : std::optional<std::string>(item.substr(feed + 1)));
    }
    EXPECT_EQ(ours, theirs) << "git:\n" << visible(theirs) << "ours:\n" << visible(ours);
    // The quoted value comes back without its quotes, and flag reads "true" as set; false is the
    // default for an absent key.
    EXPECT_EQ(settings.value("core.ignorecase"), std::optional<std::string>("true"));
    EXPECT_TRUE(settings.flag("core.ignorecase", false));
    // The ~ in core.excludesFile, from the included more.inc, is expanded against the fixture's
    // home folder.
    EXPECT_EQ(settings.excludesFile(), git.home() / "ignore");
}

} // namespace
} // namespace plumet
