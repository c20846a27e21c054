#include "Check/Checker.hpp"

#include "Base/Numbers.hpp"
#include "Check/BookChecks.hpp"
#include "Check/CheckRun.hpp"
#include "Check/PageChecks.hpp"
#include "Check/UnusablePicture.hpp"

#include <cmath>

namespace plumet {

CheckRun::CheckRun(const Book &book, const std::optional<std::vector<std::string>> &langs)
    : book(book), editions(langs ? *langs : book.languages), mainLang(book.mainLanguage()) {}

std::string oneDecimal(double value) { return Numbers::fixed(value, 1); }

std::string Checker::fmt(double value) { return Numbers::wholeOrTenths(value); }

// Why a picture file that is there gives no picture, or only part of one;
// absent when it gives the whole. What the engine's analysis knows decides:
// the layouts ask it for the same file anyway, a picture that does not
// decode has no analysis, and one cut short says so in its analysis. Only
// for the first is the header read again, to say why.
static std::optional<std::string> unusable(LayoutEngine &engine,
                                           const std::filesystem::path &file) {
    return UnusablePicture::judge(engine.analysis(file), file);
}

// Why the picture a page shows in an edition gives no file, when that is
// because it cannot be looked at: it is not known to be missing.
static std::optional<std::string> unreadable(const LayoutEngine &engine, const Page &page,
                                             std::string_view lang) {
    std::optional<std::string> named = page.imagePath(lang);
    if (!named || !engine.root())
        return std::nullopt;
    return UnusablePicture::unreadable(*engine.root(), *named);
}

CheckReport Checker::check(const Book &book, LayoutEngine &engine,
                           const std::optional<std::vector<std::string>> &langs,
                           FolderFiles folder) {
    CheckRun run(book, langs);
    if (folder == FolderFiles::told && engine.root())
        BookChecks::unreadableFiles(run, *engine.root());

    // The page pass: each page's picture, then each edition's layout and rules.
    std::size_t number = 0;
    for (const Page &page : book.orderedPages()) {
        ++number;
        auto picture = engine.imageURL(page, run.mainLang);
        std::optional<std::string> unseen =
            picture || !page.image ? std::nullopt : unreadable(engine, page, run.mainLang);
        PageChecks::pictureRule(run, page, number, picture || unseen,
                                picture ? unusable(engine, *picture) : unseen);
        for (const std::string &lang : run.editions) {
            PageLayout layout = engine.layout(page, lang);
            // An edition's own picture is told of in that edition; the same
            // file as the main edition's was told of above.
            const std::string *own = page.images.get(lang);
            if (own && layout.imageURL && layout.imageURL != picture) {
                if (auto why = unusable(engine, *layout.imageURL))
                    PageChecks::editionPictureRule(run, page, lang, *why);
            } else if (own && !layout.imageURL && *own != page.imagePath(run.mainLang)) {
                if (auto why = unreadable(engine, page, lang))
                    PageChecks::editionPictureRule(run, page, lang, *why);
            }
            PageChecks::edition(run, page, number, lang, layout);
            run.layouts.insert_or_assign(CheckReport::key(page.id, lang), std::move(layout));
        }
    }
    BookChecks::all(run);

    CheckReport report;
    report.issues = std::move(run.issues);
    report.layouts = std::move(run.layouts);
    return report;
}

} // namespace plumet
