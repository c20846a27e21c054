#include "TwikFixture.hpp"

#include "Platform/ImageCodec/ImageCodec.hpp"
#include "Session/BookSession.hpp"
#include "Storage/BookIO.hpp"

#include "PlumetKit/TestSupport/CairoBookPDF.hpp"

#include <gmock/gmock.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <map>
#include <thread>

namespace twik::testing {
namespace {

using plumet::testing::everyEntry;
using plumet::testing::readFile;
using plumet::testing::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

class BookCommandTest : public TwikTest {
  protected:
    // A book of 24 picture pages, each with a plain white picture sharp
    // enough for print: nothing for the check to find.
    void makeCleanBook() {
        auto white = work() / "white.png";
        plumet::RGBAImage image{2550, 2550, std::vector<std::uint32_t>(2550u * 2550u, 0xFFFFFFFF)};
        auto bytes = plumet::ImageCodec::encodePNG(image);
        writeFile(white, std::string(bytes.begin(), bytes.end()));
        std::string script = "delete-page 2\n";
        for (int page = 2; page <= 24; ++page)
            script += "insert-page after " + std::to_string(page - 1) + "\n";
        for (int page = 1; page <= 24; ++page)
            script += "image " + std::to_string(page) + " " + white.string() + "\n";
        makeBook(script);
    }
};

// Every version message of the book, newest first.
std::vector<std::string> messages(const fs::path &book) {
    plumet::BookSession session(book);
    std::vector<std::string> result;
    for (const auto &version : session.history().log(100))
        result.push_back(version.message);
    return result;
}

TEST_F(BookCommandTest, NewMakesATwoPageBookWithGitOrTheBuiltInHistory) {
    Outcome git = twik({"new", "fox", "--title", "Fox", "--lang", "fr", "--trim", "portrait-8x10"});
    ASSERT_EQ(git.status, 0) << git;
    EXPECT_EQ(git.out, "New book " + (work() / "fox").string() + " (git history).\n");
    auto book = plumet::BookIO::load(work() / "fox");
    EXPECT_THAT(book.languages, ElementsAre("fr"));
    EXPECT_EQ(book.titleFor("fr"), "Fox");
    EXPECT_THAT(book.order, ElementsAre("p01", "p02"));
    EXPECT_TRUE(fs::is_directory(work() / "fox" / ".git"));

    // A folder that already keeps snapshots stays with them.
    fs::create_directories(work() / "owl" / ".plumet-history");
    Outcome builtIn = twik({"new", "owl"});
    ASSERT_EQ(builtIn.status, 0) << builtIn;
    EXPECT_EQ(builtIn.out, "New book " + (work() / "owl").string() + " (built-in history).\n");
    auto owl = plumet::BookIO::load(work() / "owl");
    EXPECT_EQ(owl.titleFor("en"), "Untitled");
    EXPECT_EQ(owl.trim.id, "square-8.5");
    EXPECT_THAT(messages(work() / "owl"), ElementsAre("Start of history"));
}

TEST_F(BookCommandTest, NewRefusesAFolderThatHoldsABook) {
    makeBook();
    std::string before = readFile(work() / "book" / "book.yaml");
    Outcome again = twik({"new", "book", "--title", "Other"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_THAT(again.err, StartsWith("error: "));
    EXPECT_EQ(readFile(work() / "book" / "book.yaml"), before);
}

TEST_F(BookCommandTest, RunFromAFileAndFromStandardInputMakesOneVersionEach) {
    makeBook();
    writeFile(work() / "script.txt", "text p02 <<<\nOnce there was a fox.\n>>>\n");
    Outcome fromFile = twik({"run", "book", "script.txt", "-m", "First words"});
    ASSERT_EQ(fromFile.status, 0) << fromFile;
    auto lines = fromFile.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Page 2: new English text.");
    EXPECT_THAT(lines[1], ::testing::MatchesRegex("Version [0-9a-f]{8}: First words"));

    Outcome fromInput =
        twik({"run", "book", "-"}, "title en <<<\nThe Fox\n>>>\ntext p02 <<<\nA fox.\n>>>\n");
    ASSERT_EQ(fromInput.status, 0) << fromInput;
    lines = fromInput.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Page 2: new English text.");
    EXPECT_THAT(lines[2],
                ::testing::MatchesRegex("Version [0-9a-f]{8}: " + lines[0] + " \\(\\+1 more\\)"));
    EXPECT_THAT(messages(work() / "book"),
                ElementsAre(lines[0] + " (+1 more)", "First words", "Start of history"));
    EXPECT_EQ(plumet::BookIO::load(work() / "book").titleFor("en"), "The Fox");
}

// Runs of several processes on one book at once: each waits for the others,
// none loses another's change, and each change becomes its own version.
TEST_F(BookCommandTest, RunsOfSeveralProcessesAtOnceKeepEveryChange) {
    auto book = makeBook();
    const std::vector<std::string> codes{"fr", "de", "es", "it", "pt", "nl"};
    std::vector<Outcome> runs(codes.size());
    std::vector<std::thread> processes;
    for (std::size_t i = 0; i < codes.size(); ++i)
        processes.emplace_back([&, i] {
            runs[i] = twik({"run", "book", "-"}, "language add " + codes[i] + "\n");
        });
    for (auto &process : processes)
        process.join();
    for (const auto &run : runs) {
        EXPECT_EQ(run.status, 0) << run;
        EXPECT_THAT(run.out, HasSubstr("Version ")) << run;
    }
    std::vector<std::string> expected{"en"};
    expected.insert(expected.end(), codes.begin(), codes.end());
    EXPECT_THAT(plumet::BookIO::load(book).languages,
                ::testing::UnorderedElementsAreArray(expected));
    EXPECT_EQ(messages(book).size(), codes.size() + 1);
}

TEST_F(BookCommandTest, RunThatChangesNothingSaysSo) {
    makeBook();
    Outcome run = twik({"run", "book", "-"}, "check\n");
    ASSERT_EQ(run.status, 0) << run;
    EXPECT_THAT(run.lines(),
                ElementsAre("Nothing changed.",
                            MatchesRegex("Check: 0 error\\(s\\), [0-9]+ warning\\(s\\)\\.")));
    EXPECT_THAT(messages(work() / "book"), ElementsAre("Start of history"));
}

TEST_F(BookCommandTest, RunReadsStandardInputOnlyForAnExactDash) {
    makeBook();
    // "./-" is a file name: there is no such file, and standard input is not
    // read.
    Outcome run = twik({"run", "book", "./-"}, "text p02 <<<\nFrom input\n>>>\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, StartsWith("error: Cannot read ./-"));
    EXPECT_THAT(messages(work() / "book"), ElementsAre("Start of history"));
}

TEST_F(BookCommandTest, ScriptsThatCannotBeReadOrFailRunNothing) {
    makeBook();
    auto files = [&] { return readFile(work() / "book" / "pages" / "p02.yaml"); };
    std::string before = files();

    // Not UTF-8 on standard input: nothing runs, although the first line is good.
    std::string bad = "text p02 <<<\nfine\n>>>\ntext p02 <<<\n\xC3\x28 broken\n>>>\n";
    Outcome badInput = twik({"run", "book", "-"}, bad);
    EXPECT_EQ(badInput.status, 1);
    EXPECT_EQ(badInput.out, "");
    EXPECT_EQ(badInput.err, "error: The script on standard input is not valid UTF-8 text.\n");

    writeFile(work() / "bad.txt", bad);
    Outcome badFile = twik({"run", "book", "bad.txt"});
    EXPECT_EQ(badFile.status, 1);
    EXPECT_EQ(badFile.err, "error: bad.txt is not valid UTF-8 text.\n");

    // A script whose second command fails keeps the first one's change out too.
    Outcome failing = twik({"run", "book", "-"}, "text p02 <<<\nfine\n>>>\ntext p09 <<<\nx\n>>>\n");
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.out, "");
    EXPECT_THAT(failing.err, StartsWith("error: "));

    EXPECT_EQ(files(), before);
    EXPECT_THAT(messages(work() / "book"), ElementsAre("Start of history"));
}

TEST_F(BookCommandTest, ImportTurnsAnExportedPDFIntoANewBook) {
    makeBook(picturesScript());
    ASSERT_EQ(twik({"export", "book", "home", "--out", "fox.pdf"}).status, 0);

    Outcome imported = twik({"import", "fox.pdf", "~/imported", "--title", "Fox again"});
    ASSERT_EQ(imported.status, 0) << imported;
    auto lines = imported.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(lines.back(), MatchesRegex("Check: [0-9]+ error\\(s\\), [0-9]+ warning\\(s\\)\\."));
    auto root = home() / "imported";
    auto book = plumet::BookIO::load(root);
    EXPECT_EQ(book.titleFor("en"), "Fox again");
    EXPECT_EQ(book.order.size(), 2u);
    EXPECT_THAT(messages(root), ElementsAre("Imported fox.pdf"));

    // A second import into the same folder is refused and changes nothing.
    Outcome again = twik({"import", "fox.pdf", "~/imported"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_THAT(again.err, StartsWith("error: "));
    EXPECT_THAT(messages(root), ElementsAre("Imported fox.pdf"));

    Outcome missing = twik({"import", "nothing.pdf", "other"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: Cannot open nothing.pdf as a PDF.\n");
}

// A PDF whose page tree holds no page.
std::string pdfWithoutPages() {
    const char *objects[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                             "<< /Type /Pages /Kids [] /Count 0 >>"};
    std::string pdf = "%PDF-1.7\n";
    std::string offsets;
    for (int i = 0; i < 2; ++i) {
        std::string offset = std::to_string(pdf.size());
        offsets += std::string(10 - offset.size(), '0') + offset + " 00000 n \n";
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::string xref = std::to_string(pdf.size());
    return pdf + "xref\n0 3\n0000000000 65535 f \n" + offsets +
           "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + xref + "\n%%EOF\n";
}

// A failed import, because the PDF cannot be read or because the folder
// holds what a book would write over (a file of the author's named "pages",
// a picture of the author's or a link where the first picture goes), leaves
// what was there as it was and nothing of its own: no ".git", no pictures,
// not the folders it made.
TEST_F(BookCommandTest, AFailedImportTakesAwayWhatItMadeAndNothingElse) {
    writeFile(work() / "notes.pdf", "These are my notes, not a PDF.\n");
    writeFile(work() / "empty.pdf", pdfWithoutPages());
    {
        plumet::testing::CairoBookPDF pdf(work() / "fox.pdf", 612, 612);
        pdf.picture(plumet::testing::CairoBookPDF::plain(0xF0F0E0), 0, 612);
        pdf.text("A little fox lived at the edge of the wood.", 60, 520, 16);
        pdf.finish();
    }
    {
        // Locked with a password.
        // The writer keeps the name it is given until it writes.
        const std::string fox = (work() / "fox.pdf").string();
        const std::string locked = (work() / "locked.pdf").string();
        QPDF plain;
        plain.processFile(fox.c_str());
        QPDFWriter writer(plain, locked.c_str());
        writer.setR6EncryptionParameters("secret", "owner", true, false, true, false, false, false,
                                         qpdf_r3p_none, true);
        writer.write();
    }
    // The author's folder: a note, a drawing in "images", a link to a folder
    // elsewhere and a file named "pages".
    const fs::path mine = work() / "Mine";
    writeFile(work() / "elsewhere" / "keep.txt", "elsewhere");
    fs::create_directories(mine / "images");
    writeFile(mine / "notes.txt", "my notes");
    writeFile(mine / "images" / "my-drawing.png", "a drawing");
    writeFile(mine / "pages", "not a folder");
    fs::create_directory_symlink(work() / "elsewhere", mine / "link");
    const auto mineBefore = everyEntry(mine);
    const auto elsewhereBefore = everyEntry(work() / "elsewhere");
    // The author's pictures, and a link to a file elsewhere, where the
    // import's first picture goes.
    writeFile(work() / "Drawings" / "images" / "p01.png", "my own picture");
    fs::create_directories(work() / "Linked" / "images");
    fs::create_symlink(work() / "elsewhere" / "keep.txt", work() / "Linked" / "images" / "p01.png");
    const auto everythingBefore = everyEntry(work());
    auto holds = [&](const char *folder, const char *names) {
        return "error: The folder " + (work() / folder).string() + " already holds " + names +
               ", which a new book would write over. Choose an empty folder.\n";
    };

    struct Case {
        const char *pdf;
        const char *target;
        std::string error;
    };
    const Case cases[] = {
        {"notes.pdf", "shelf/New.twik", "error: Cannot open notes.pdf as a PDF.\n"},
        {"empty.pdf", "shelf/New.twik", "error: The PDF has no pages.\n"},
        {"locked.pdf", "shelf/New.twik",
         "error: Cannot open locked.pdf: the PDF needs a password. Import a copy saved without "
         "one.\n"},
        {"notes.pdf", "Mine", holds("Mine", "\"images\" and \"pages\"")},
        {"fox.pdf", "Mine", holds("Mine", "\"images\" and \"pages\"")},
        {"fox.pdf", "Drawings", holds("Drawings", "\"images\"")},
        {"fox.pdf", "Linked", holds("Linked", "\"images\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pdf) + " into " + c.target);
        Outcome failed = twik({"import", c.pdf, c.target});
        EXPECT_EQ(failed.status, 1) << failed;
        EXPECT_EQ(failed.out, "");
        EXPECT_EQ(failed.err, c.error);
        EXPECT_FALSE(fs::exists(work() / "shelf"));
        EXPECT_EQ(everyEntry(mine), mineBefore);
        EXPECT_EQ(everyEntry(work() / "elsewhere"), elsewhereBefore);
        EXPECT_EQ(everyEntry(work()), everythingBefore);
    }
}

// A new book is never made inside a book, however the way into it is
// written, nor over the author's page files.
TEST_F(BookCommandTest, NewRefusesAPlaceInsideABookAndABooksFiles) {
    makeBook();
    writeFile(work() / "Mine" / "pages" / "p01.yaml", "template: top\n");
    fs::create_directory_symlink(work() / "book", work() / "link");
    const auto before = everyEntry(work());
    const std::string inside = " is inside the book " + fs::canonical(work() / "book").string() +
                               ". Choose a folder outside it.\n";
    struct Case {
        const char *target;
        std::string error;
    };
    const Case cases[] = {
        {"book/Inner", "error: The folder " + (work() / "book" / "Inner").string() + inside},
        {"book/exports/deep/Inner",
         "error: The folder " + (work() / "book" / "exports" / "deep" / "Inner").string() + inside},
        {"link/Inner", "error: The folder " + (work() / "link" / "Inner").string() + inside},
        {"Mine", "error: The folder " + (work() / "Mine").string() +
                     " already holds \"pages\", which a new book would write over. Choose an "
                     "empty folder.\n"},
    };
    for (const Case &c : cases) {
        Outcome refused = twik({"new", c.target});
        EXPECT_EQ(refused.status, 1) << c.target;
        EXPECT_EQ(refused.out, "") << c.target;
        EXPECT_EQ(refused.err, c.error) << c.target;
        EXPECT_EQ(everyEntry(work()), before) << c.target;
    }
}

TEST_F(BookCommandTest, CheckWithoutFindingsAndWithAnError) {
    makeCleanBook();
    Outcome clean = twik({"check", "book"});
    EXPECT_EQ(clean.status, 0) << clean;
    EXPECT_THAT(clean.lines(), ElementsAre("All good: every text fits its place on every page.",
                                           "— 0 error(s), 0 warning(s), 0 note(s)."));

    // A text far too long for its page is an error: the same form, status 2.
    std::string words;
    for (int i = 0; i < 600; ++i)
        words += "word ";
    Outcome ran = twik({"run", "book", "-"}, "text 1 <<<\n" + words + "\n>>>\n");
    ASSERT_EQ(ran.status, 0) << ran;
    EXPECT_EQ(ran.lines().back(), "Check: 1 error(s), 0 warning(s).");
    Outcome failing = twik({"check", "book"});
    EXPECT_EQ(failing.status, 2) << failing;
    EXPECT_EQ(failing.err, "");
    auto lines = failing.lines();
    ASSERT_EQ(lines.size(), 2u) << failing;
    EXPECT_THAT(lines[0], StartsWith("error: page 1 (p01) [en]: "));
    EXPECT_EQ(lines[1], "— 1 error(s), 0 warning(s), 0 note(s).");
}

// A page file that does not parse: the check names the file and the fault,
// and quotes the line with a pointer under the fault's column as the
// application shows them, a tab under each tab before it; a fault at the
// file's end lies on no line, and nothing is quoted or pointed at.
TEST_F(BookCommandTest, CheckOfAPageFileThatDoesNotParseQuotesItsLineAsTheApplicationDoes) {
    struct Case {
        const char *name;
        std::string page;
        std::string told;
    };
    const std::string file = "book: pages/p02.yaml: ";
    const Case cases[] = {
        {"the file's end", "template: bottom\nblocks: [\n",
         file + "3:1: error: parser: while parsing a flow node in line 3, column 1\n"
                "did not find expected node content\n"},
        {"a fault inside a line", "template: bottom\nspread: right: left\nblocks: []\n",
         file + "2:14: error: scanner: mapping values are not allowed in this context:\n"
                "spread: right: left\n"
                "             ^\n"},
        {"tabs before the fault", "template: bottom\nspread: right\t\tnow: left\nblocks: []\n",
         file + "2:19: error: scanner: mapping values are not allowed in this context:\n"
                "spread: right\t\tnow: left\n"
                "             \t\t   ^\n"},
    };
    makeBook();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(work() / "book" / "pages" / "p02.yaml", c.page);
        Outcome check = twik({"check", "book"});
        EXPECT_EQ(check.status, 1) << check;
        EXPECT_EQ(check.out, "");
        EXPECT_EQ(check.err, c.told);
    }
}

TEST_F(BookCommandTest, CheckReadsOneEditionOrAllAndTakesABareLangAsAPositional) {
    makeBook("language add fr\n");
    // The French edition has no title: a warning of that edition only.
    Outcome english = twik({"check", "book", "--lang", "en"});
    Outcome french = twik({"check", "book", "--lang", "fr"});
    Outcome every = twik({"check", "book"});
    Outcome bare = twik({"check", "book", "--lang"});
    for (const Outcome *run : {&english, &french, &every, &bare})
        EXPECT_EQ(run->status, 0) << *run;
    EXPECT_THAT(english.out, ::testing::Not(HasSubstr("[fr]")));
    EXPECT_THAT(french.out, HasSubstr("[fr]: No French title."));
    EXPECT_THAT(every.out, HasSubstr("[fr]: No French title."));
    EXPECT_EQ(bare.out, every.out);
}

TEST_F(BookCommandTest, FitFitsEveryEditionOrTheOnesNamed) {
    auto root = makeBook("language add fr\nlanguage add de\n"
                         "text p02 fr <<<\nUn renard.\n>>>\ntext p02 de <<<\nEin Fuchs.\n>>>\n");
    Outcome one = twik({"fit", "book", "de"});
    ASSERT_EQ(one.status, 0) << one;
    EXPECT_THAT(one.lines(), ElementsAre("German: 18.0 pt on every page."));
    EXPECT_THAT(messages(root).front(), "Fitted text sizes");

    Outcome every = twik({"fit", "book"});
    ASSERT_EQ(every.status, 0) << every;
    EXPECT_THAT(every.lines(),
                ElementsAre("French: 18.0 pt on every page.", "German: 18.0 pt on every page."));
    auto book = plumet::BookIO::load(root);
    EXPECT_EQ(book.sizes.count("fr"), 1u);
}

} // namespace
} // namespace twik::testing
