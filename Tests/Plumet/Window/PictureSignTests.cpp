// Which of the check's findings a page's picture sign repeats, edition by
// edition.
#include "Window/PictureSign.hpp"

#include <gtest/gtest.h>

namespace plumet {
namespace {

// Builds an error-level "picture-missing" finding for one page, tied to one edition when lang is
// set. The message embeds the file name, so each case can check that the sign repeats it word for
// word.
Issue pictureError(std::string page, std::optional<std::string> lang, const std::string &file) {
    return Issue{.level = Issue::Level::error,
                 .code = "picture-missing",
                 .page = std::move(page),
                 .lang = std::move(lang),
                 .message = "The picture file " + file + " is missing."};
}

TEST(PictureSign, RepeatsTheFindingAboutThePictureTheEditionShows) {
    Book book;
    book.languages = {"en", "fr", "de"};
    Page page{.id = "p01", .image = "images/a.jpg"};
    page.images["fr"] = "images/fr.jpg";
    book.order = {"p01"};
    book.pages["p01"] = page;
    struct Case {
        const char *name;
        Issue issue;
        std::vector<std::string> signed_; // the editions whose page shows the sign
    };
    Issue warning = pictureError("p01", std::nullopt, "images/a.jpg");
    // This is the first case's finding lowered to a warning. The expectations say no edition shows
    // a sign for it.
    warning.level = Issue::Level::warning;
    const Case cases[] = {
        {"the page's picture: every edition that shows it",
         pictureError("p01", std::nullopt, "images/a.jpg"),
         {"en", "de"}},
        {"an edition's own picture: that edition",
         pictureError("p01", "fr", "images/fr.jpg"),
         {"fr"}},
        {"a picture the page no longer names",
         pictureError("p01", std::nullopt, "images/old.jpg"),
         {}},
        {"an edition's picture it no longer names", pictureError("p01", "fr", "images/a.jpg"), {}},
        {"another page's picture", pictureError("p02", std::nullopt, "images/a.jpg"), {}},
        {"no error", warning, {}},
    };
    for (const Case &c : cases) {
        CheckReport report;
        report.issues = {c.issue};
        std::vector<std::string> signed_;
        for (const std::string &lang : book.languages) {
            std::optional<std::string> message = PictureSign::message(report, book, page, lang);
            // An edition without a sign is skipped. A sign, when there is one, must repeat the
            // finding's message exactly.
            if (!message)
                continue;
            EXPECT_EQ(*message, c.issue.message) << c.name;
            signed_.push_back(lang);
        }
        EXPECT_EQ(signed_, c.signed_) << c.name;
    }
    // fileName drops the folder. "de" falls back to the page's images/a.jpg and gives "a.jpg",
    // while "fr" uses its own override.
    EXPECT_EQ(PictureSign::fileName(page, "de"), "a.jpg");
    EXPECT_EQ(PictureSign::fileName(page, "fr"), "fr.jpg");
}

} // namespace
} // namespace plumet
