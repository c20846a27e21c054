#include "Check/Checker.hpp"

#include "Base/Numbers.hpp"
#include "Check/BookChecks.hpp"
#include "Check/CheckRun.hpp"
#include "Check/PageChecks.hpp"
#include "Platform/ImageCodec/ImageCodec.hpp"

#include <cmath>

namespace plumet {

CheckRun::CheckRun(const Book &book, const std::optional<std::vector<std::string>> &langs)
    : book(book), editions(langs ? *langs : book.languages), mainLang(book.mainLanguage()) {}

std::string oneDecimal(double value) { return Numbers::fixed(value, 1); }

std::string Checker::fmt(double value) { return Numbers::wholeOrTenths(value); }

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
        PageChecks::pictureRule(run, page, number, picture.has_value(),
                                picture ? ImageCodec::inspectFile(*picture)
                                        : ImageCodec::FileProbe{});
        for (const std::string &lang : run.editions) {
            PageLayout layout = engine.layout(page, lang);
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
