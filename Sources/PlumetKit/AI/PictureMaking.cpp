/*
 * Builds a page's picture request for ChatGPT, gets the picture and copies it under a time-stamped
 * name, and words the script and messages that go with it. `make` and `makeOutside` both go
 * through `askForPicture`, which checks the language, builds the request with `request`, reports
 * progress and calls `AITools::makePicture`, and then through `copyMade`. Only `make` writes into
 * the book's "images" folder and returns the script. The message helpers depend on nothing but the
 * job kind, the page's number and the language.
 */
#include "AI/PictureMaking.hpp"

#include "AI/AIPrompts.hpp"
#include "AI/AITools.hpp"
#include "Layout/LayoutEngine.hpp"
#include "Model/LanguageNames.hpp"
#include "Platform/FileCopy.hpp"
#include "Storage/BookPaths.hpp"

#include <chrono>

namespace plumet::PictureMaking {

namespace fs = std::filesystem;

// The trailing space keeps the page template's text, appended in `request`, a separate sentence.
static const std::string cleaningText =
    "Edit the attached illustration: remove the white or light cloud-shaped panel(s) meant for "
    "text and continue the scene naturally in their place, so it is a clean illustration. Keep "
    "the characters, style, colours and composition identical. ";

// The book's first pictures show the art style and the characters.
static std::vector<fs::path> firstPictures(const Book &book, std::string_view lang,
                                           const LayoutEngine &engine) {
    std::vector<fs::path> pictures;
    for (const Page &page : book.orderedPages()) {
        // Pages without a picture in `lang` are passed over: with pictures on pages 1 and 3 only,
        // those two are the references; a book with none gives none.
        if (pictures.size() == 2)
            break;
        if (auto picture = engine.imageURL(page, lang))
            pictures.push_back(*picture);
    }
    return pictures;
}

std::optional<Request> request(const Book &book, const Page &page, std::string_view lang,
                               const PictureJob &job, const LayoutEngine &engine) {
    // A new picture needs no picture on the page, so this kind never gives none.
    if (job.kind == PictureJob::Kind::newPicture)
        return Request{AIPrompts::picturePrompt(book, page, lang),
                       firstPictures(book, lang, engine)};
    auto picture = engine.imageURL(page, lang);
    if (!picture)
        return std::nullopt;
    std::string prompt = job.kind == PictureJob::Kind::clean
                             ? cleaningText + std::string(promptSpace(page.pageTemplate))
                             : "Edit the attached illustration: " + job.instruction +
                                   ". Keep everything else exactly the same — characters, style, "
                                   "colours, composition.";
    // Added to both a clean and an edit prompt, after the fixed sentence.
    if (page.spread)
        prompt += " Keep the wide 2:1 format.";
    return Request{std::move(prompt), {*picture}};
}

static long long secondsSince1970() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The name a picture made for the page in the edition `lang` is given in the
// book's "images" folder.
static std::string pictureName(const Page &page, std::string_view lang) {
    // For page "p3" and "fr" this gives "p3-fr-", the seconds and ".png"; two pictures of the page
    // for one language in the same second get the same name.
    return page.id + "-" + std::string(lang) + "-" + std::to_string(secondsSince1970()) + ".png";
}

// Copies the made picture to `copy`, which must not exist yet.
static void copyMade(const fs::path &made, const fs::path &copy) {
    // Every outcome either returns or throws.
    switch (FileCopy::copyNew(made, copy)) {
    case FileCopy::Outcome::copied:
        return;
    case FileCopy::Outcome::targetTaken:
        throw AIError(copy.string() + " already exists.");
    case FileCopy::Outcome::notRegular:
        throw AIError(made.string() + " is not a picture file.");
    }
}

// Checks the job, asks ChatGPT and gives the picture it made.
static fs::path askForPicture(const Book &book, const fs::path &root, const Page &page,
                              std::string_view lang, const PictureJob &job,
                              const Options &options) {
    // Checked before anything else, since `lang` becomes part of the file name.
    if (!LanguageNames::isCode(lang))
        throw AIError("\"" + std::string(lang) + "\" is not a language code.");
    LayoutEngine engine(book, root);
    std::optional<Request> asked = request(book, page, lang, job, engine);
    // Only a clean or edit job on a page without a picture in `lang` gets here.
    if (!asked)
        throw NoPictureError();
    if (options.progress)
        options.progress("asking ChatGPT for a picture (about a minute)");
    return AITools::makePicture(asked->prompt, asked->references, AITools::pictureTimeout);
}

MadePicture make(const Book &book, const fs::path &root, const Page &page, std::string_view lang,
                 const PictureJob &job, const Options &options) {
    fs::path made = askForPicture(book, root, page, lang, job, options);
    std::string name = pictureName(page, lang);
    // The check on "images" comes before the folder is made and the picture copied, so neither
    // happens when it throws.
    BookPaths::refuseLinkOut(root, "images");
    fs::create_directories(root / "images");
    copyMade(made, root / "images" / name);
    return {name, script(page, name, lang, options.forEditionOnly)};
}

fs::path makeOutside(const Book &book, const fs::path &root, const Page &page,
                     std::string_view lang, const PictureJob &job, const fs::path &folder,
                     const Options &options) {
    fs::path made = askForPicture(book, root, page, lang, job, options);
    // `folder` is not created here; only the copy is written.
    fs::path copy = folder / pictureName(page, lang);
    copyMade(made, copy);
    return copy;
}

std::string script(const Page &page, std::string_view fileName, std::string_view lang,
                   bool forEditionOnly) {
    // For page "p3", a file "p3-fr-<seconds>.png" and "fr" for that edition only, the result is
    // "image p3 images/p3-fr-<seconds>.png fr".
    std::string line = "image " + page.id + " images/" + std::string(fileName);
    // Appended piece by piece: GCC 12 takes `" " + std::string(...)` for an
    // overlapping copy (-Wrestrict), which it is not.
    if (forEditionOnly) {
        line += ' ';
        line += lang;
    }
    return line;
}

static std::string_view jobText(const PictureJob &job) {
    switch (job.kind) {
    case PictureJob::Kind::newPicture:
        return "new picture by ChatGPT";
    case PictureJob::Kind::clean:
        return "clean picture by ChatGPT";
    case PictureJob::Kind::edit:
        return "picture edited by ChatGPT";
    }
    // Reached only for a value outside the three kinds, which gives empty text.
    return {};
}

static std::string pageStart(const Book &book, const Page &page) {
    // A page missing from the reading order reads "Page 0: ".
    return "Page " + std::to_string(book.number(page.id).value_or(0)) + ": ";
}

std::string versionMessage(const Book &book, const Page &page, std::string_view lang,
                           const PictureJob &job, Wording wording) {
    std::string start = pageStart(book, page);
    if (wording == Wording::window)
        return start + std::string(jobText(job));
    // Only the command line gets here: an edit is worded like a new picture, "Page <n>: new
    // picture".
    if (job.kind == PictureJob::Kind::clean)
        return start + "clean picture (" + std::string(lang) + ")";
    return start + "new picture";
}

static std::string_view madePicture(const PictureJob &job) {
    switch (job.kind) {
    case PictureJob::Kind::newPicture:
        return "the new picture";
    case PictureJob::Kind::clean:
        return "the clean picture";
    case PictureJob::Kind::edit:
        return "the edited picture";
    }
    return {};
}

std::string failureMessage(const Book &book, const Page &page, const PictureJob &job,
                           std::string_view why) {
    std::string told = pageStart(book, page) + std::string(madePicture(job)) + " was not made.";
    // With an empty `why` the message ends at "was not made." with no trailing space.
    if (!why.empty()) {
        told += ' ';
        told += why;
    }
    return told;
}

} // namespace plumet::PictureMaking
